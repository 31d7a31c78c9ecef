/*
 * Counts the samples of mono and Bayer frames into brightness bins and scales those bins to a
 * polyline for a given widget size.
 */
#include "HistogramBins.h"

#include <algorithm>
#include <cstring>

#include "FrameLayout.h"

namespace orvisto {

void CountHistogram(const sTcFrame& frame, HistogramBins& bins)
{
    // Cleared before the checks, so a frame that cannot be counted leaves an empty histogram, not
    // the last one's.
    bins.fill(0);
    const bool eightBit = frame.Format == TcFmtMono8 || frame.Format == TcFmtBayer8;
    const bool sixteenBit = frame.Format == TcFmtMono16 || frame.Format == TcFmtBayer16;
    if (!(eightBit || sixteenBit) || !HoldsWholeImage(frame))
        return;
    const auto* data = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    const std::size_t count = std::size_t{frame.Width} * frame.Height;
    if (eightBit) {
        for (std::size_t i = 0; i < count; ++i)
            ++bins[data[i]];
        return;
    }
    const unsigned shift = DownShift(frame.BitDepth);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t sample;
        // Copied bytewise because the buffer carries no promise of 16-bit alignment.
        std::memcpy(&sample, data + 2 * i, sizeof sample);
        const unsigned level = sample >> shift;
        // A sample can exceed its stated depth: 5000 at 12 bits gives level 312, which is left
        // out.
        if (level < bins.size())
            ++bins[level];
    }
}

std::vector<PlotPoint> HistogramPlot(const HistogramBins& bins, int width, int height)
{
    std::vector<PlotPoint> points;
    if (width <= 0 || height <= 0)
        return points;
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t largest = *std::max_element(bins.begin(), bins.end());
    // Rounded up so the tallest bin fits: 1000 pixels at height 104 make 10 per step and a peak of
    // 100. The minimum of 1 avoids dividing by zero when all bins are empty.
    const std::uint64_t perPixel = std::max<std::uint64_t>((largest + h - 1) / h, 1);
    auto heightOf = [&](std::uint32_t bin) {
        const std::uint64_t pixels = bin / perPixel;
        // A bin with few pixels still rises by one step, so it differs from an empty one.
        return static_cast<int>(bin != 0 && pixels == 0 ? 1 : pixels);
    };
    points.reserve(bins.size() + 1);
    points.push_back({0, height - static_cast<int>(bins[0] / perPixel)});
    for (std::size_t i = 0; i < bins.size(); ++i) {
        // Spreads 256 levels over the width: at 234, level 255 lands on x 233, the last column.
        const int x = static_cast<int>((static_cast<std::int64_t>(i) * width) >> 8);
        points.push_back({x, height - heightOf(bins[i])});
    }
    return points;
}

} // namespace orvisto
