// What the live view's display conversion costs per frame: every pixel
// format at 1280x1024 and 2448x2048, each next to a plain memcpy of the same
// frame (its family's baseline, in the same run). The target for Mono8 is
// within 2x of the copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DisplayConversion.h"
#include "FrameLayout.h"
#include "RatioRunner.h"
#include "tessra.h"

namespace {

struct sFormat {
    eTcImageFormat format;
    const char* name;
    std::uint32_t bitDepth;
};

constexpr sFormat kFormats[] = {
    {TcFmtMono8, "Mono8", 8},      {TcFmtMono16, "Mono16", 12}, {TcFmtBayer8, "Bayer8", 8},
    {TcFmtBayer16, "Bayer16", 12}, {TcFmtRgb24, "Rgb24", 8},    {TcFmtRgb48, "Rgb48", 12},
    {TcFmtYuv411, "Yuv411", 8},    {TcFmtYuv422, "Yuv422", 8},  {TcFmtYuv444, "Yuv444", 8},
    {TcFmtBgr24, "Bgr24", 8},      {TcFmtRgba32, "Rgba32", 8},  {TcFmtBgra32, "Bgra32", 8},
};

struct sSize {
    std::uint32_t width, height;
};

constexpr sSize kSizes[] = {{1280, 1024}, {2448, 2048}};

// A frame with some texture, the same for every run.
std::vector<std::uint8_t> FrameData(const sFormat& f, const sSize& s)
{
    std::vector<std::uint8_t> bytes(orvisto::ImageBytes(f.format, s.width, s.height));
    std::uint32_t state = 14;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

sTcFrame FrameOver(std::vector<std::uint8_t>& data, const sFormat& f, const sSize& s)
{
    sTcFrame frame{};
    frame.ImageBuffer = data.data();
    frame.ImageBufferSize = static_cast<std::uint32_t>(data.size());
    frame.ImageSize = frame.ImageBufferSize;
    frame.Format = f.format;
    frame.Width = s.width;
    frame.Height = s.height;
    frame.BitDepth = f.bitDepth;
    frame.BayerPattern = TcBayerRGGB;
    return frame;
}

void Copy(benchmark::State& state, sFormat f, sSize s)
{
    std::vector<std::uint8_t> data = FrameData(f, s);
    std::vector<std::uint8_t> copy(data.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), data.data(), data.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// A Bayer 16 frame is packed in place by its first conversion; later ones
// pack the packed bytes again, which costs the same.
void Convert(benchmark::State& state, sFormat f, sSize s)
{
    std::vector<std::uint8_t> data = FrameData(f, s);
    sTcFrame frame = FrameOver(data, f, s);
    const std::size_t stride = orvisto::DisplayStride(s.width, orvisto::IsColourDisplay(f.format));
    std::vector<std::uint8_t> display(stride * s.height);
    for (auto _ : state) {
        orvisto::ConvertForDisplay(frame, {display.data(), stride});
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void Register()
{
    for (const sSize& s : kSizes) {
        for (const sFormat& f : kFormats) {
            const std::string family = std::string(f.name) + "_" + std::to_string(s.width) + "x" +
                                       std::to_string(s.height);
            benchmark::RegisterBenchmark((family + "/Baseline").c_str(), Copy, f, s)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((family + "/Convert").c_str(), Convert, f, s)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    return TcRunRatioBenchmarks(argc, argv);
}
