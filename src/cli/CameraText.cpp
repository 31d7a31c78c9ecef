/*
 * Renders camera identity and IP settings twice over: as aligned lines on standard output and as
 * JSON members. Both forms share the helpers that turn addresses, fixed-size fields and version
 * codes into text, so these read the same in each. The Write functions add keys to an object the
 * caller has already begun and must end.
 */
#include "CameraText.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

struct sModeName {
    uint32_t bit;
    const char* name;
};

// Table order is output order, for the joined text and the JSON array alike.
constexpr sModeName kModeNames[] = {
    {kIpModePersistent, "persistent"},
    {kIpModeDhcp, "dhcp"},
    {kIpModeLla, "lla"},
};

void Line(const char* name, const std::string& value)
{
    std::printf("  %-16s %s\n", name, value.c_str());
}

void WriteModes(JsonWriter& json, uint32_t mode)
{
    json.BeginArray();
    // Bits without a name are left out of the array, whereas IpModeText shows them in hexadecimal.
    for (const sModeName& name : kModeNames)
        if (mode & name.bit)
            json.String(name.name);
    json.EndArray();
}

// 65 gives "A" and 5 gives "5". The space and control codes stay numbers, since they would be
// invisible as characters.
std::string PartVersionText(uint32_t version)
{
    // A character code ('A'); anything else as a number.
    if (version >= 0x21 && version < 0x7F)
        return std::string(1, static_cast<char>(version));
    return std::to_string(version);
}

} // namespace

std::string AddressText(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    // The address is already in network byte order, as in_addr wants it, so no swap is made.
    const in_addr in{address};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

std::string FieldText(const char* field, size_t capacity)
{
    // The length stops at the capacity, so a field filled to its last byte without a terminator is
    // still read within bounds.
    return std::string(field, strnlen(field, capacity));
}

std::string AccessText(uint32_t permitted)
{
    // Master is tested first because it includes monitoring; a camera permitting both must not
    // read as "monitor only".
    if (permitted & TcAccessMaster)
        return "master or monitor";
    if (permitted & TcAccessMonitor)
        return "monitor only";
    return "none";
}

std::string IpModeText(uint32_t mode)
{
    std::string text;
    // Collects the bits no name accounts for. Persistent and dhcp together give "persistent+dhcp",
    // and any remainder follows as one hexadecimal number, so an unknown mode stays visible.
    uint32_t rest = mode;
    for (const sModeName& name : kModeNames) {
        if (!(mode & name.bit))
            continue;
        text += (text.empty() ? "" : "+") + std::string(name.name);
        rest &= ~name.bit;
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", rest);
        text += (text.empty() ? "" : "+") + std::string(hex);
    }
    return text.empty() ? "none" : text;
}

void PrintIdentity(const sTcCameraInfo& info)
{
    char id[32];
    // The id appears in both notations, either of which can name the camera: 4660 prints as "4660
    // (0x001234)".
    std::snprintf(id, sizeof id, "%u (0x%06X)", info.UniqueId, info.UniqueId);
    Line("unique id", id);
    Line("serial", FieldText(info.SerialString, sizeof info.SerialString));
    Line("name", FieldText(info.DisplayName, sizeof info.DisplayName));
    Line("part number",
         std::to_string(info.PartNumber) + " version " + PartVersionText(info.PartVersion));
    Line("access", AccessText(info.PermittedAccess));
    Line("host interface", std::to_string(info.InterfaceId));
}

void PrintIpSettings(const sTcIpSettings& settings)
{
    Line("IP mode", IpModeText(settings.Mode) + " (the camera offers " +
                        IpModeText(settings.SupportedModes) + ")");
    Line("address", AddressText(settings.CurrentAddress));
    Line("subnet mask", AddressText(settings.CurrentSubnet));
    Line("gateway", AddressText(settings.CurrentGateway));
    Line("stored address", AddressText(settings.StoredAddress) + " mask " +
                               AddressText(settings.StoredSubnet) + " gateway " +
                               AddressText(settings.StoredGateway));
}

void WriteIdentity(JsonWriter& json, const sTcCameraInfo& info)
{
    json.Key("id").Number(info.UniqueId);
    json.Key("serial").String(FieldText(info.SerialString, sizeof info.SerialString));
    json.Key("name").String(FieldText(info.DisplayName, sizeof info.DisplayName));
    json.Key("partNumber").Number(info.PartNumber);
    json.Key("partVersion").String(PartVersionText(info.PartVersion));
    json.Key("master").Bool((info.PermittedAccess & TcAccessMaster) != 0);
    // True for master access as well, matching AccessText, so a reader need not combine the two
    // flags.
    json.Key("monitor").Bool((info.PermittedAccess & (TcAccessMaster | TcAccessMonitor)) != 0);
    json.Key("interface").Number(info.InterfaceId);
}

void WriteIpSettings(JsonWriter& json, const sTcIpSettings& settings)
{
    json.Key("mode");
    // The key is written first and WriteModes supplies its value; an empty mode still yields an
    // array, with nothing in it.
    WriteModes(json, settings.Mode);
    json.Key("supportedModes");
    WriteModes(json, settings.SupportedModes);
    json.Key("address").String(AddressText(settings.CurrentAddress));
    json.Key("subnetMask").String(AddressText(settings.CurrentSubnet));
    json.Key("gateway").String(AddressText(settings.CurrentGateway));
    // Nested, so the stored settings can reuse the key names of the current ones without clashing.
    json.Key("stored").BeginObject();
    json.Key("address").String(AddressText(settings.StoredAddress));
    json.Key("subnetMask").String(AddressText(settings.StoredSubnet));
    json.Key("gateway").String(AddressText(settings.StoredGateway));
    json.EndObject();
}

} // namespace cli
