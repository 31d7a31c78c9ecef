/*
 * Implements the read-only values that describe the camera. Most are backed by a register through
 * TcInfoPlace and leave reading and caching to their generic base. The part letter is text made
 * from a register word, so it has its own get, peek and cache handling. Session values are stored
 * at construction by cTcGigEAttrBuildValue and handed out without a register read.
 */
#include "attributes/catalogue/InfoAttributes.h"

namespace {

constexpr const char* kSensor = "/Info/Sensor";
constexpr uint32_t kFullRange = 0xFFFFFFFF;

} // namespace

sTcGigEPlace TcInfoPlace(pTcRegInterface& registers, uint32_t base, uint32_t offset,
                         const char* category)
{
    return TcRegisterPlace(registers, base, offset, kTcInfoFlags, category);
}

cTcGigEAttrUIntInfo::cTcGigEAttrUIntInfo(pTcRegInterface& registers, uint32_t offset,
                                         const char* category)
    : pTcGigEAttrGenericUint(TcInfoPlace(registers, kBase, offset, category), 0, kFullRange)
{
}

cTcGigEAttrPartVersion::cTcGigEAttrPartVersion(pTcRegInterface& registers, uint32_t address)
    : pTcGigEKind(TcInfoPlace(registers, address, 0, "/Info/Part"))
{
}

// The place carries no write flag, so the usual answer is Forbidden; WrongType is left for a place
// that could be written.
tTcStatus cTcGigEAttrPartVersion::SetString(const char*)
{
    return Writable() ? tTcStatus::WrongType : tTcStatus::Forbidden;
}

tTcStatus cTcGigEAttrPartVersion::GetString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (!ServesCache()) {
        uint32_t reg = 0;
        if (tTcStatus read = Registers()->ReadUint32(Address(), reg); read.Failed())
            return read;
        // "%c" of the low byte: a zero byte ends the text at once.
        char letter = static_cast<char>(reg & 0xFF);
        // Only the low byte counts: 0x00000041 gives "A", while 0x00004200 gives an empty text.
        text = letter ? std::string(1, letter) : std::string();
        // A volatile attribute leaves the cache invalid, so its next get reads the register again.
        if (!Volatile())
            cacheValid = true;
        NotifyChanged();
    }
    // The pointer leads into this attribute's own text, so callers must not keep it past a later
    // get that reads the register, or past the attribute's life.
    out = text.c_str();
    return tTcStatus::Success;
}

// Hands out the text as it stands without asking the camera, even if the cache is not valid.
tTcStatus cTcGigEAttrPartVersion::PeekString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    out = text.c_str();
    return tTcStatus::Success;
}

cTcGigEAttrPartRevision::cTcGigEAttrPartRevision(pTcRegInterface& registers)
    : cTcGigEAttrPartVersion(registers, 0xF018)
{
}

// Address 0 is only a filler: no register stands behind the value, and both getters are overridden
// to stay away from it.
cTcGigEAttrBuildValue::cTcGigEAttrBuildValue(pTcRegInterface& registers, const char* category,
                                             uint32_t value)
    : pTcGigEAttrGenericUint(TcInfoPlace(registers, 0, 0, category), 0, kFullRange)
{
    // Stored without marking the cache valid, which works because PeekUint returns cached without
    // looking at that mark.
    cached = value;
}

tTcStatus cTcGigEAttrBuildValue::GetUint(uint32_t& value)
{
    return PeekUint(value);
}

tTcStatus cTcGigEAttrBuildValue::PeekUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    value = cached;
    return tTcStatus::Success;
}

// The cast drops the upper half of a large frequency: 0x100000001 would be shown as 1.
cTcGigEAttrStampFreq::cTcGigEAttrStampFreq(pTcRegInterface& registers, const sTcSessionFacts& facts)
    : cTcGigEAttrBuildValue(registers, "/Info", static_cast<uint32_t>(facts.tickFrequency))
{
}

cTcGigEAttrSensorBits::cTcGigEAttrSensorBits(pTcRegInterface& registers,
                                             const sTcSessionFacts& facts)
    : cTcGigEAttrBuildValue(registers, kSensor, facts.bitDepth)
{
}

namespace {

sTcGigEPlace SensorTypePlace(pTcRegInterface& registers)
{
    sTcGigEPlace place = TcInfoPlace(registers, 0x11020, 0, kSensor);
    // Limits the field to 8 bits so that the rest of the word cannot spoil the name lookup: 0x101
    // reads as 1, "Bayer".
    place.field.bitWidth = 8;
    return place;
}

} // namespace

cTcGigEAttrSensorType::cTcGigEAttrSensorType(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(SensorTypePlace(registers))
{
    cacheEnable = true;
    // A failure to add a name becomes the attribute's own status, which TcBuildHeld checks before
    // the map receives it.
    Inherit(AddEntry(0, "Mono"));
    Inherit(AddEntry(1, "Bayer"));
}

cTcGigEAttrSensorWidth::cTcGigEAttrSensorWidth(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(TcInfoPlace(registers, 0x11024, 0, kSensor), 0, kFullRange)
{
}

cTcGigEAttrSensorHeight::cTcGigEAttrSensorHeight(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(TcInfoPlace(registers, 0x11028, 0, kSensor), 0, kFullRange)
{
}
