// What a frame record's pixel format means in bytes, and the checks every
// reader of a frame makes before it touches the image: a camera may send any
// geometry, so sizes come from 64-bit arithmetic and are compared with what
// the library actually wrote.
#pragma once

#include <cstdint>

#include <tessra.h>

namespace orvisto {

// Bytes the image of this format and geometry takes; 0 for an unknown format.
std::uint64_t ImageBytes(eTcImageFormat format, std::uint64_t width, std::uint64_t height);

// The bytes of the frame's buffer that hold image data.
std::uint64_t AvailableBytes(const sTcFrame& frame);

// True when the frame's buffer holds its whole image (unknown formats: never).
bool HoldsWholeImage(const sTcFrame& frame);

// 16-bit samples to 8 bits: the right shift for the frame's bit depth (0..8).
unsigned DownShift(std::uint32_t bitDepth);
// 16-bit samples widened to the full 16 bits: the left shift (0..16); a depth
// of 0 or above 16 is taken as 16.
unsigned UpShift(std::uint32_t bitDepth);

// Formats 2 to 11 are shown in colour, the others in grey.
bool IsColourDisplay(eTcImageFormat format);
// A display row: width pixels of 1 or 3 bytes, padded to a multiple of 4.
std::uint64_t DisplayStride(std::uint64_t width, bool colour);

inline bool IsYuv(eTcImageFormat format)
{
    return format == TcFmtYuv411 || format == TcFmtYuv422 || format == TcFmtYuv444;
}

} // namespace orvisto
