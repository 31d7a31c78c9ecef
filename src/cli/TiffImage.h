// A completed frame as a TIFF file, through libtiff: grey formats as one
// sample per pixel, colour ones as RGB (RGBA keeps its fourth byte), Bayer
// mosaics coloured by TcUtilityColorInterpolate, YUV converted to 8-bit RGB.
// 16-bit formats stay 16-bit, widened to the full range.
#pragma once

#include <string>

#include "tessra.h"

namespace cli {

// Writes PATH.part and renames it over `path` once complete, so a failed
// save leaves no half file under the name. False with the problem when the frame's fields do not
// add up or the file cannot be written.
bool SaveTiff(const sTcFrame& frame, const std::string& path, std::string& problem);

} // namespace cli
