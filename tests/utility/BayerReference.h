// A slow, pass-by-pass Bayer interpolation to check the library against:
// each plane is built by the passes in their order, later passes
// overwriting earlier ones, and the pixels no pass reaches are filled last.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

struct sMosaic {
    int width = 0;
    int height = 0;
    uint32_t pattern = 0;
    std::vector<uint32_t> samples; // row after row
};

// The three planes, each width x height values, row after row.
struct sPlanes {
    std::vector<uint32_t> red, green, blue;
};

// Width at least 3, height at least 1, pattern 0 to 3.
sPlanes ReferenceInterpolate(const sMosaic& mosaic);

} // namespace test
