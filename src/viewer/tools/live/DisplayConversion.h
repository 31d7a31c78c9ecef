// Turns a frame of any of the twelve pixel formats into display rows: 8-bit
// grey, or blue-green-red bytes per pixel, each row padded to a multiple of
// 4 bytes. Pure computation on caller buffers; no window involved.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tessra.h>

namespace orvisto {

struct DisplayTarget {
    std::uint8_t* pixels = nullptr;
    std::size_t stride = 0; // bytes per row, at least DisplayStride(width, colour)
};

// Converts the frame into `target`, which holds Height rows of the frame's
// Width. False, with nothing written, when the frame's buffer does not hold
// its whole image. A Bayer 16 frame is packed to 8 bits inside its own
// buffer first: its data is gone afterwards. Unknown formats write nothing.
bool ConvertForDisplay(sTcFrame& frame, const DisplayTarget& target);

// Every colour pixel becomes grey (weights of the eye's sensitivity).
void ForceMono(const DisplayTarget& target, std::uint32_t width, std::uint32_t height);

} // namespace orvisto
