// The value column's text of one attribute, read from the camera.
#pragma once

#include <QString>

#include <cstdint>

#include <tessra.h>

namespace orvisto {

// "N/A" when not readable; strings and enumerations as the camera gives
// them, unsigned numbers with "%u", floats with "%.3g", other types empty.
// False when the read fails (the caller then keeps or skips the item).
bool FormatAttrValue(hTcCamera camera, const char* name, const sTcAttrInfo& info, QString& text);

// A text attribute (string or enumeration) read into a buffer of `size`
// bytes; the text ends at the buffer's end whatever the library wrote.
eTcError ReadAttrText(hTcCamera camera, const char* name, std::uint32_t size, QString& text);
// An enumeration's names, comma-separated, read the same way.
eTcError ReadRangeText(hTcCamera camera, const char* name, std::uint32_t size, QString& text);

} // namespace orvisto
