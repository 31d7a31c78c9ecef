// A completed frame as a binary PNM image, the plainest format every image
// tool reads: grey formats as P5, colour as P6 in RGB order. Bayer mosaics
// are coloured by TcUtilityColorInterpolate and written as P6; one it cannot
// colour (narrower than 3 pixels, unknown pattern) stays a grey mosaic.
// Samples wider than 8 bits are scaled to 16 (maxval 65535, which every
// viewer shows at the right brightness) and written big-endian, as the
// format requires.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessra.h"

namespace cli {

struct sPnmImage {
    const char* extension = ""; // "pgm" or "ppm"
    std::string header;
    std::vector<uint8_t> samples;
};

// False when the format is unknown or the frame holds fewer bytes than its
// width and height need; the frame's fields are checked, not trusted.
bool FrameToPnm(const sTcFrame& frame, sPnmImage& image);

// Bytes per pixel of a "PixelFormat" entry name, times two (Yuv411 takes
// three bytes for two pixels); 0 for a name it does not know.
uint32_t DoubleBytesPerPixel(const std::string& pixelFormat);

} // namespace cli
