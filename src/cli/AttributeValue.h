// An attribute's value, whatever its type: what dump, get and set read,
// print (as text or typed JSON) and parse.
#pragma once

#include <string>

#include "Json.h"
#include "tessra.h"

namespace cli {

struct sValue {
    eTcAttrType type = TcAttrTypeUnknown;
    uint32_t number = 0; // TcAttrTypeUint32
    float real = 0;      // TcAttrTypeFloat32
    std::string text;    // TcAttrTypeEnum, TcAttrTypeString
};

// Reads the value; on failure the status, and value is left as it was.
eTcError ReadValue(hTcCamera camera, const char* name, const sTcAttrInfo& info, sValue& value);

// The value as text ("640", "0.5", "Mono8").
std::string ValueText(const sValue& value);

// The value with its type: numbers as numbers, enumerations and strings as
// strings.
void WriteValue(JsonWriter& json, const sValue& value);

// Reads the value as text; the status as ReadValue.
eTcError ReadValueText(hTcCamera camera, const char* name, const sTcAttrInfo& info,
                       std::string& text);

// Writes the value given as text. BadParameter when the text is no value of
// the attribute's type (a number that does not parse, for example).
eTcError WriteValueText(hTcCamera camera, const char* name, const sTcAttrInfo& info,
                        const std::string& text);

// What the attribute accepts ("1 to 1360", "one of Mono8, Bayer8"), or empty.
std::string RangeText(hTcCamera camera, const char* name, const sTcAttrInfo& info);

} // namespace cli
