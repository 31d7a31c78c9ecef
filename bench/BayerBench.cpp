// What Bayer interpolation costs: 8- and 16-bit RGGB mosaics of 1920x1080
// and 4096x3000 through TcUtilityColorInterpolate, to blue-green-red pixels
// and to three separate planes, on one thread. With OpenCV at hand, its
// bilinear Bayer conversion to blue-green-red pixels (its only output) on
// the same input is each family's baseline, and a closing table gives
// megapixels per second of the fastest call on each side and the speed
// ratio ours/OpenCV.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RatioRunner.h"
#include "tessra.h"

#ifdef TESSRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct sCase {
    uint32_t width, height, bits;
    bool planar;
};

constexpr sCase kCases[] = {
    {1920, 1080, 8, false}, {1920, 1080, 8, true}, {1920, 1080, 16, false}, {1920, 1080, 16, true},
    {4096, 3000, 8, false}, {4096, 3000, 8, true}, {4096, 3000, 16, false}, {4096, 3000, 16, true},
};

std::string Family(const sCase& c)
{
    return "Bayer" + std::to_string(c.bits) + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + (c.planar ? "_planar" : "_bgr");
}

// Megapixels per second of each benchmark's fastest call.
std::map<std::string, double>& Rates()
{
    static std::map<std::string, double> rates;
    return rates;
}

// A mosaic with some texture, the same for every run.
std::vector<uint8_t> Mosaic(const sCase& c)
{
    const size_t samples = size_t{c.width} * c.height;
    std::vector<uint8_t> bytes(samples * (c.bits / 8));
    uint32_t state = 14;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    if (c.bits == 16) // 12 significant bits, as a deep camera sends them
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] &= 0x0F;
    return bytes;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Besides the runner's mean, each call is timed on the thread's own CPU
// clock and the fastest one kept: on a machine shared with other work that
// figure moves least.
template <typename Body>
void Timed(benchmark::State& state, const std::string& name, const sCase& c, Body body)
{
    const double megapixels = double(c.width) * c.height / 1e6;
    double fastest = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        body();
        const double took = ThreadSeconds() - start;
        if (fastest == 0 || took < fastest)
            fastest = took;
    }
    state.counters["MP/s"] =
        benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    if (fastest > 0)
        Rates()[name] = std::max(Rates()[name], megapixels / fastest);
}

void Ours(benchmark::State& state, sCase c)
{
    std::vector<uint8_t> in = Mosaic(c);
    const size_t sampleBytes = c.bits / 8, plane = size_t{c.width} * c.height * sampleBytes;
    std::vector<uint8_t> out(3 * plane);
    sTcFrame frame{};
    frame.ImageBuffer = in.data();
    frame.Width = c.width;
    frame.Height = c.height;
    frame.Format = c.bits == 8 ? TcFmtBayer8 : TcFmtBayer16;
    frame.BayerPattern = TcBayerRGGB;
    uint8_t* o = out.data();
    Timed(state, Family(c) + "/Tessra", c, [&] {
        if (c.planar)
            TcUtilityColorInterpolate(&frame, o, o + plane, o + 2 * plane, 0, 0);
        else
            TcUtilityColorInterpolate(&frame, o + 2 * sampleBytes, o + sampleBytes, o, 2, 0);
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    });
}

#ifdef TESSRA_BENCH_OPENCV
// OpenCV names its Bayer codes after the second row's second and third
// pixels; rather than trust that, each candidate converts an RGGB mosaic of
// flat colours and the one giving the right colour is kept.
int OpenCvCodeForRggb()
{
    const int candidates[] = {cv::COLOR_BayerBG2BGR, cv::COLOR_BayerGB2BGR, cv::COLOR_BayerRG2BGR,
                              cv::COLOR_BayerGR2BGR};
    const char* names[] = {"COLOR_BayerBG2BGR", "COLOR_BayerGB2BGR", "COLOR_BayerRG2BGR",
                           "COLOR_BayerGR2BGR"};
    cv::Mat mosaic(8, 8, CV_8UC1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            mosaic.at<uint8_t>(y, x) =
                y % 2 == 0 ? (x % 2 == 0 ? 200 : 100) : (x % 2 == 0 ? 100 : 50);
    for (int i = 0; i < 4; ++i) {
        cv::Mat bgr;
        cv::cvtColor(mosaic, bgr, candidates[i]);
        if (bgr.at<cv::Vec3b>(3, 3) == cv::Vec3b(50, 100, 200)) {
            std::printf("OpenCV code for an RGGB mosaic: %s\n", names[i]);
            return candidates[i];
        }
    }
    std::printf("no OpenCV code matches an RGGB mosaic\n");
    return -1;
}

void OpenCv(benchmark::State& state, sCase c, int code)
{
    std::vector<uint8_t> in = Mosaic(c);
    const int depth = c.bits == 8 ? CV_8U : CV_16U;
    cv::Mat src(int(c.height), int(c.width), CV_MAKETYPE(depth, 1), in.data());
    cv::Mat dst(int(c.height), int(c.width), CV_MAKETYPE(depth, 3));
    Timed(state, Family(c) + "/Baseline", c, [&] {
        cv::cvtColor(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    });
}
#endif

void PrintTable()
{
    std::printf("\n%-26s %12s %12s %12s\n", "mosaic, output", "ours MP/s", "OpenCV MP/s",
                "ours/OpenCV");
    for (const sCase& c : kCases) {
        const std::string family = Family(c);
        const auto ours = Rates().find(family + "/Tessra");
        const auto theirs = Rates().find(family + "/Baseline");
        if (ours == Rates().end())
            continue;
        if (theirs == Rates().end()) {
            std::printf("%-26s %12.0f %12s %12s\n", family.c_str(), ours->second, "-", "-");
            continue;
        }
        std::printf("%-26s %12.0f %12.0f %11.2fx\n", family.c_str(), ours->second, theirs->second,
                    ours->second / theirs->second);
    }
}

} // namespace

int main(int argc, char** argv)
{
#ifdef TESSRA_BENCH_OPENCV
    cv::setNumThreads(1); // one thread on both sides
    const int code = OpenCvCodeForRggb();
#endif
    for (const sCase& c : kCases) {
#ifdef TESSRA_BENCH_OPENCV
        if (code >= 0)
            benchmark::RegisterBenchmark((Family(c) + "/Baseline").c_str(), OpenCv, c, code)
                ->Unit(benchmark::kMillisecond);
#endif
        benchmark::RegisterBenchmark((Family(c) + "/Tessra").c_str(), Ours, c)
            ->Unit(benchmark::kMillisecond);
    }
    const int status = TcRunRatioBenchmarks(argc, argv);
    PrintTable();
    return status;
}
