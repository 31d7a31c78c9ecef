// Test images: a diagonal ramp that moves one step per frame, with the frame
// counter drawn as digits in the top-left corner, packed in any pixel format.
#pragma once

#include "CameraModel.h"

#include <cstdint>
#include <vector>

namespace camsim {

// Fills `out` (resized to the frame size) and returns false for unknown formats.
bool renderFrame(const Geometry& geometry, std::uint32_t frameNumber,
                 std::vector<std::uint8_t>& out);

// The 8-bit intensity the pattern has at image pixel (x, y) of a frame,
// before packing; tests use it to check what arrived.
std::uint8_t patternValue(const Geometry& geometry, std::uint32_t frameNumber, std::uint32_t x,
                          std::uint32_t y);

} // namespace camsim
