/*
 * Builds the attributes for the camera's stored configurations: two that choose an entry, and the
 * save and load commands. Build reads the number of entries, makes all four attributes and
 * publishes them only once none has failed. Save, load and the index share one register, with the
 * commands in a field of their own. A successful load makes the camera's attributes forget their
 * cached values, and React switches save on or off by the chosen entry.
 */
#include "attributes/catalogue/ConfigFileFeature.h"

#include <cstring>

#include "attributes/gige/GenericEnum.h"
#include "core/Trace.h"

namespace {

constexpr uint32_t kCount = 0x17100;
constexpr uint32_t kIndex = 0x17104;
constexpr uint32_t kPowerUp = 0x17108;
constexpr uint8_t kCommandBit = 16;
constexpr uint8_t kCommandWidth = 16;
constexpr uint32_t kLoad = 1;
constexpr uint32_t kSave = 2;
constexpr uint32_t kInvalidateAll = 255;
constexpr const char* kCategory = "/ConfigFile";
constexpr const char* kFactory = "Factory";

// The position in this array is the value of the entry, so 0 is Factory and 3 is "3".
constexpr const char* kEntryNames[cTcGigEFeatureConfigFile::MaxEntries] = {
    kFactory, "1", "2", "3", "4", "5", "6", "7", "8"};

sTcGigEPlace CommandPlace(pTcRegInterface& registers, const char* impact)
{
    sTcGigEPlace place = TcRegisterPlace(registers, kIndex, 0, TcFlagWrite, kCategory, impact);
    // Narrows the place to a 16-bit field at bit offset 16, whereas the index entry at the same
    // address uses the whole register.
    place.field.bitOffset = kCommandBit;
    place.field.bitWidth = kCommandWidth;
    return place;
}

// One of the stored configurations, by number; the whole register is
// read and written.
class cTcGigEAttrConfigFileEntry : public pTcGigEAttrGenericEnum {
public:
    cTcGigEAttrConfigFileEntry(pTcRegInterface& registers, uint32_t address, uint32_t count)
        : pTcGigEAttrGenericEnum(
              TcRegisterPlace(registers, address, 0, TcFlagRead | TcFlagWrite, kCategory))
    {
        cacheEnable = true;
        // A count of 3 offers Factory, 1 and 2; a count of 0 adds no entries. The count must not
        // exceed MaxEntries, or the names would be read past their end.
        for (uint32_t value = 0; value < count; ++value)
            Inherit(AddEntry(value, kEntryNames[value]));
    }
};

} // namespace

cTcGigEAttrConfigFileLoad::cTcGigEAttrConfigFileLoad(pTcRegInterface& registers)
    : cTcGigEAttrCommandField(CommandPlace(registers, "/"), kLoad)
{
}

tTcStatus cTcGigEAttrConfigFileLoad::Run()
{
    tTcStatus ran = cTcGigEAttrCommandField::Run();
    // After a load the registers may hold other values, so anything cached before it is stale. A
    // failed load leaves the caches as they are.
    if (ran.Ok())
        Registers()->Invalidate(kInvalidateAll);
    return ran;
}

tTcStatus cTcGigEFeatureConfigFile::Build(cTcAttributeMap& camera)
{
    pTcRegInterface& registers = Registers();
    uint32_t count = 0;
    if (tTcStatus read = registers.ReadUint32(kCount, count); read.Failed())
        return read;
    // A count past the entries there can be is a camera's fault: it offers
    // the entries there can be.
    if (count > MaxEntries) {
        Trace("configuration file count %u bounded to %u", count, MaxEntries);
        count = MaxEntries;
    }
    // The order of the Make calls is the order of publishing. If one fails, this vector destroys
    // what was made and the camera's map stays untouched.
    std::vector<Built> built;
    tTcStatus made =
        Make<cTcGigEAttrConfigFileEntry>(built, "ConfigFilePowerUp", registers, kPowerUp, count);
    if (made.Ok())
        made = Make<cTcGigEAttrConfigFileEntry>(built, "ConfigFileIndex", registers, kIndex, count);
    if (made.Ok())
        made = Make<cTcGigEAttrCommandField>(built, "ConfigFileSave",
                                             CommandPlace(registers, nullptr), kSave);
    if (made.Ok())
        made = Make<cTcGigEAttrConfigFileLoad>(built, "ConfigFileLoad", registers);
    if (made.Failed())
        return made;
    return Publish(camera, built);
}

// The factory configuration is the camera's own: it cannot be overwritten.
void cTcGigEFeatureConfigFile::React(pTcAttribute&, const char* entry)
{
    // Save can be absent, for instance when the camera refused its register and Keep left it out.
    if (pTcAttribute* save = Find("ConfigFileSave"))
        save->SetAvailable(std::strcmp(entry, kFactory) != 0);
}
