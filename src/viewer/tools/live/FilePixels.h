// The pixel data of saved files: a frame's own samples for TIFF, the
// displayed picture for BMP. Pure computation into byte vectors.
#pragma once

#include <cstdint>
#include <vector>

#include <tessra.h>

namespace orvisto {

// How a frame is laid out in a TIFF file.
struct TiffLayout {
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = 1; // 1: black is zero, 2: RGB
    std::uint32_t bytesPerPixel = 1;
};

// False for formats that have no TIFF layout (YUV and unknown ones).
bool TiffLayoutOf(eTcImageFormat format, TiffLayout& layout);

// The frame's rows, top to bottom, as the TIFF file stores them (16-bit
// samples widened to the full 16 bits, Bayer demosaiced, red first). False
// when the format has no layout, the frame's buffer does not hold its
// image, or memory runs out.
bool TiffPixels(const sTcFrame& frame, std::vector<std::uint8_t>& pixels);

// The displayed picture: Height rows of `stride` bytes, grey or
// blue-green-red.
struct DisplayPicture {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t stride = 0;
    bool colour = false;
};

// A 24-bit BMP file of the picture (54-byte header, top row first, rows
// padded to 4 bytes; grey written as equal blue, green and red). False when
// the file would pass 4 GiB or memory runs out.
bool BmpFile(const DisplayPicture& picture, std::vector<std::uint8_t>& file);

} // namespace orvisto
