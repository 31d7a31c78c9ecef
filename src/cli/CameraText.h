// A camera's identity and IP configuration as lines of text and as JSON
// members: what list, info and ip print.
#pragma once

#include <cstddef>
#include <string>

#include "Json.h"
#include "tessra.h"

namespace cli {

// A dotted IPv4 address from network byte order.
std::string AddressText(uint32_t address);

// A text field of a camera record, which may lack its terminator.
std::string FieldText(const char* field, size_t capacity);

// "master or monitor", "monitor only" or "none" for PermittedAccess bits.
std::string AccessText(uint32_t permitted);

// IP configuration mode bits as names: "persistent", "dhcp", "lla", joined
// by "+"; bits without a name in hexadecimal; "none" for 0.
std::string IpModeText(uint32_t mode);

// Indented "name  value" lines.
void PrintIdentity(const sTcCameraInfo& info);
void PrintIpSettings(const sTcIpSettings& settings);

// Members of the object being written.
void WriteIdentity(JsonWriter& json, const sTcCameraInfo& info);
void WriteIpSettings(JsonWriter& json, const sTcIpSettings& settings);

// IP configuration mode bits: a stored address, DHCP, link-local.
constexpr uint32_t kIpModePersistent = 1;
constexpr uint32_t kIpModeDhcp = 2;
constexpr uint32_t kIpModeLla = 4;

} // namespace cli
