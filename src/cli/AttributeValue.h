// An attribute's value as text, whatever its type: what dump, get and set
// print and parse.
#pragma once

#include <string>

#include "tessra.h"

namespace cli {

// Reads the value; on failure the status, and text is left as it was.
eTcError ReadValue(hTcCamera camera, const char* name, const sTcAttrInfo& info, std::string& text);

// Writes the value given as text. BadParameter when the text is no value of
// the attribute's type (a number that does not parse, for example).
eTcError WriteValue(hTcCamera camera, const char* name, const sTcAttrInfo& info,
                    const std::string& text);

// What the attribute accepts ("1 to 1360", "one of Mono8,Bayer8"), or empty.
std::string RangeText(hTcCamera camera, const char* name, const sTcAttrInfo& info);

} // namespace cli
