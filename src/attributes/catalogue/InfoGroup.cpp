/*
 * Adds the camera's identity to the map: numbers from a table, then part letters, session values,
 * names and sensor data. Two reads at build time shape the result: the layout word picks the
 * registers of the part number and version, and a probe picks the kind behind "CameraName".
 * TcBuildInfoGroup only fetches the session facts; TcBuildInfoGroupFrom does the rest and stops at
 * the first failure.
 */
#include "attributes/catalogue/InfoGroup.h"

#include "attributes/catalogue/InfoAttributes.h"
#include "attributes/catalogue/NameAttributes.h"

namespace {

constexpr uint32_t kPartLayout = 0xF004;
// Layout 1 keeps the part number and version at 0xF010 and 0xF014, any
// other at 0xF02C and 0xF030.
constexpr uint32_t kFirstLayout = 1;

constexpr const char* kInfo = "/Info";
constexpr const char* kPart = "/Info/Part";
constexpr const char* kFirmware = "/Info/Firmware";

// One row for each plain number. Offsets are relative, so 0x1C for "SerialNumber" means register
// 0xF01C.
struct sNumber {
    const char* name;
    uint32_t offset; // from 0xF000
    const char* category;
};

} // namespace

tTcStatus TcBuildInfoGroup(const sTcCatalogueTarget& target)
{
    return TcBuildInfoGroupFrom(target, TcSessionFacts(target.registers));
}

tTcStatus TcBuildInfoGroupFrom(const sTcCatalogueTarget& target, const sTcSessionFacts& facts)
{
    pTcRegInterface& registers = target.registers;
    cTcAttributeMap& map = target.attributes;

    uint32_t layout = 0;
    // Read before anything is added, so a failure here leaves the map without a partial
    // information group.
    if (tTcStatus read = registers.ReadUint32(kPartLayout, layout); read.Failed())
        return read;
    bool firstLayout = layout == kFirstLayout;

    const sNumber numbers[] = {
        {"UniqueId", 0x08, kInfo},
        {"PartNumber", firstLayout ? 0x10u : 0x2Cu, kPart},
        {"SerialNumber", 0x1C, kPart},
        {"FirmwareVerMajor", 0x110, kFirmware},
        {"FirmwareVerMinor", 0x114, kFirmware},
        {"FirmwareVerBuild", 0x118, kFirmware},
    };
    // Rows are built in table order, and a failing row returns at once while the rows before it
    // stay in the map.
    for (const sNumber& number : numbers)
        if (tTcStatus built = TcBuildInto<cTcGigEAttrUIntInfo>(map, number.name, registers,
                                                               number.offset, number.category);
            built.Failed())
            return built;

    // This kind takes a full register address, unlike the table's offsets; passing 0x14 here would
    // read the wrong register.
    tTcStatus result = TcBuildInto<cTcGigEAttrPartVersion>(map, "PartVersion", registers,
                                                           firstLayout ? 0xF014u : 0xF030u);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrPartRevision>(map, "PartRevision", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrStampFreq>(map, "TimeStampFrequency", registers, facts);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrPartModel>(map, "ModelName", registers);
    if (result.Ok()) {
        // A camera whose user-defined name block can be read has a writable
        // name; another shows its model name there too.
        uint8_t probe[4] = {};
        // Only the status of the probe matters and the four bytes are dropped. A failed probe is
        // an answer, not an error: result stays Ok and "CameraName" is still built, from the model
        // name kind.
        if (registers.ReadMemory(cTcGigEAttrCameraName::kAddress, probe, sizeof probe).Ok())
            result = TcBuildInto<cTcGigEAttrCameraName>(map, "CameraName", registers);
        else
            result = TcBuildInto<cTcGigEAttrPartModel>(map, "CameraName", registers);
    }
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrSensorType>(map, "SensorType", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrSensorWidth>(map, "SensorWidth", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrSensorHeight>(map, "SensorHeight", registers);
    // The bit depth comes from the session facts, while the three sensor attributes before it are
    // read from registers.
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrSensorBits>(map, "SensorBits", registers, facts);
    return result;
}
