// The brightness histogram of a frame and the polyline that plots it.
// Pure computation; the histogram window paints what this gives.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <tessra.h>

namespace orvisto {

using HistogramBins = std::array<std::uint32_t, 256>;

// Counts mono and raw Bayer frames (16-bit ones at their bit depth); every
// other format, and a frame whose buffer does not hold its image, leaves all
// bins 0.
void CountHistogram(const sTcFrame& frame, HistogramBins& bins);

struct PlotPoint {
    int x;
    int y;
};

// The 257 points of the plot in a client area `width` by `height` pixels:
// the start, then one per bin. A bin that holds any pixel is at least one
// pixel high. Empty when the area is 0 wide or high.
std::vector<PlotPoint> HistogramPlot(const HistogramBins& bins, int width, int height);

} // namespace orvisto
