// Bayer frame to three colour planes. Callable without initialisation, from
// any thread: it reads the frame, writes the caller's planes and nothing
// else.
#include "tessra.h"

#include "utility/BayerPlanes.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
// AVX2 builds of the loops sit beside the baseline ones.
#define TC_HAS_AVX2_BUILD 1
#endif

namespace utility {

namespace {

struct sPattern {
    sPlaneRule red, green, blue;
};

// Red and blue phases (row, column) and green's parity, per pattern.
constexpr sPattern kPatterns[4] = {
    {{false, 0, 0}, {true, 1, 0}, {false, 1, 1}}, // TcBayerRGGB
    {{false, 1, 0}, {true, 0, 0}, {false, 0, 1}}, // TcBayerGBRG
    {{false, 0, 1}, {true, 0, 0}, {false, 1, 0}}, // TcBayerGRBG
    {{false, 1, 1}, {true, 1, 0}, {false, 0, 0}}, // TcBayerBGGR
};

template <typename T>
struct sPlanes {
    T* start[3]; // red, green, blue
    int64_t pixelStride;
    int64_t lineStride;
};

template <typename T>
void OuterRowAndColumns(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, T* row,
                        int64_t pixelStride)
{
    if (y == 0 || y == m.height - 1)
        for (int64_t x = 1; x < m.width - 1; ++x)
            row[x * pixelStride] = OuterRow(m, r, y, x);
    row[0] = OuterColumn(m, r, y, false);
    row[(m.width - 1) * pixelStride] = OuterColumn(m, r, y, true);
}

// One plane, any spacing. A plane without gaps gets the inner loops'
// results in place; others through a run on the stack.
template <typename T>
void OnePlane(const sMosaic<T>& m, const sPlaneRule& r, T* plane, int64_t pixelStride,
              int64_t lineStride)
{
    for (int64_t y = 0; y < m.height; ++y) {
        T* row = plane + y * lineStride;
        for (int64_t x0 = 1; y > 0 && y < m.height - 1 && x0 < m.width - 1; x0 += kRun) {
            const int n = static_cast<int>(std::min<int64_t>(kRun, m.width - 1 - x0));
            if (pixelStride == 1) {
                InnerRun(m, r, y, x0, n, row + x0);
                continue;
            }
            T run[kRun];
            InnerRun(m, r, y, x0, n, run);
            for (int i = 0; i < n; ++i)
                row[(x0 + i) * pixelStride] = run[i];
        }
        OuterRowAndColumns(m, r, y, row, pixelStride);
    }
}

template <typename T>
void Interleave(const T* __restrict first, const T* __restrict second, const T* __restrict third,
                int n, T* __restrict out)
{
    for (int i = 0; i < n; ++i) {
        out[3 * i] = first[i];
        out[3 * i + 1] = second[i];
        out[3 * i + 2] = third[i];
    }
}

#if defined(TC_HAS_AVX2_BUILD)
// Byte shuffles that put 16 bytes of each plane (samples of `size` bytes)
// into 48 bytes of interleaved pixels: [output vector][plane][byte].
template <int size>
constexpr std::array<std::array<std::array<int8_t, 16>, 3>, 3> MakeInterleaveShuffles()
{
    std::array<std::array<std::array<int8_t, 16>, 3>, 3> shuffles{};
    for (int vector = 0; vector < 3; ++vector) {
        for (int byte = 0; byte < 16; ++byte) {
            const int sample = (16 * vector + byte) / size;
            const int pixel = sample / 3;
            for (int plane = 0; plane < 3; ++plane)
                shuffles[vector][plane][byte] =
                    sample % 3 == plane ? static_cast<int8_t>(pixel * size + byte % size)
                                        : int8_t{-128}; // zero
        }
    }
    return shuffles;
}

// The compiler does not vectorise a three-way interleave well; byte
// shuffles do it. Each 128-bit lane interleaves 16 bytes of each plane into
// 48 bytes; the lanes' results are then put in order.
template <typename T>
[[gnu::target("avx2")]] void InterleaveAvx2(const T* __restrict first, const T* __restrict second,
                                            const T* __restrict third, int n, T* __restrict out)
{
    constexpr int kPerLane = 16 / sizeof(T);
    static constexpr auto kShuffles = MakeInterleaveShuffles<sizeof(T)>();
    __m256i shuffles[3][3];
    for (int vector = 0; vector < 3; ++vector)
        for (int plane = 0; plane < 3; ++plane)
            shuffles[vector][plane] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles[vector][plane].data())));
    const T* planes[3] = {first, second, third};
    int i = 0;
    for (; i + 2 * kPerLane <= n; i += 2 * kPerLane) {
        __m256i in[3];
        for (int plane = 0; plane < 3; ++plane)
            in[plane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes[plane] + i));
        // pixels[v]: 16 bytes v of the low lane's 48, then of the high lane's.
        __m256i pixels[3];
        for (int vector = 0; vector < 3; ++vector) {
            pixels[vector] = _mm256_setzero_si256();
            for (int plane = 0; plane < 3; ++plane)
                pixels[vector] = _mm256_or_si256(
                    pixels[vector], _mm256_shuffle_epi8(in[plane], shuffles[vector][plane]));
        }
        auto* to = reinterpret_cast<__m256i*>(out + 3 * i);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(pixels[0], pixels[1], 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(pixels[2], pixels[0], 0x30));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(pixels[1], pixels[2], 0x31));
    }
    Interleave(first + i, second + i, third + i, n - i, out + 3 * i);
}
#endif

// Three-sample pixels, the planes at consecutive samples: all three planes
// of a row in one go. `first` is the plane at the lowest address.
template <typename T, bool kAvx2>
void ThreeSamplePixels(const sMosaic<T>& m, const sPattern& p, const sPlanes<T>& out, bool redFirst)
{
    const sPlaneRule& first = redFirst ? p.red : p.blue;
    const sPlaneRule& third = redFirst ? p.blue : p.red;
    T* base = redFirst ? out.start[0] : out.start[2];
    for (int64_t y = 0; y < m.height; ++y) {
        T* row = base + y * out.lineStride;
        for (int64_t x0 = 1; y > 0 && y < m.height - 1 && x0 < m.width - 1; x0 += kRun) {
            const int n = static_cast<int>(std::min<int64_t>(kRun, m.width - 1 - x0));
            T runs[3][kRun];
            InnerRun(m, first, y, x0, n, runs[0]);
            InnerRun(m, p.green, y, x0, n, runs[1]);
            InnerRun(m, third, y, x0, n, runs[2]);
#if defined(TC_HAS_AVX2_BUILD)
            if constexpr (kAvx2) {
                InterleaveAvx2(runs[0], runs[1], runs[2], n, row + 3 * x0);
                continue;
            }
#endif
            Interleave(runs[0], runs[1], runs[2], n, row + 3 * x0);
        }
        OuterRowAndColumns(m, first, y, row, 3);
        OuterRowAndColumns(m, p.green, y, row + 1, 3);
        OuterRowAndColumns(m, third, y, row + 2, 3);
    }
}

template <typename T>
bool AreThreeSamplePixels(const sPlanes<T>& out, bool redFirst)
{
    T* const first = out.start[redFirst ? 0 : 2];
    return out.pixelStride == 3 && out.start[1] == first + 1 &&
           out.start[redFirst ? 2 : 0] == first + 2;
}

template <typename T, bool kAvx2>
void Interpolate(const sMosaic<T>& m, const sPattern& p, const sPlanes<T>& out)
{
    if (m.height == 1) {
        for (T* plane : out.start)
            for (int64_t x = 0; x < m.width; ++x)
                plane[x * out.pixelStride] = 0;
        return;
    }
    // The planes may share samples only in the interleaved layouts, where
    // no sample belongs to two planes; elsewhere they are written in their
    // order, so a later plane wins.
    for (bool redFirst : {false, true}) {
        if (AreThreeSamplePixels(out, redFirst)) {
            ThreeSamplePixels<T, kAvx2>(m, p, out, redFirst);
            return;
        }
    }
    const sPlaneRule* rules[3] = {&p.red, &p.green, &p.blue};
    for (int plane = 0; plane < 3; ++plane)
        OnePlane(m, *rules[plane], out.start[plane], out.pixelStride, out.lineStride);
}

// Each sample size built twice, for the machine's baseline and for AVX2;
// the choice is made per call from the processor's feature bits.
[[gnu::flatten]] void Interpolate8(const sMosaic<uint8_t>& m, const sPattern& p,
                                   const sPlanes<uint8_t>& out)
{
    Interpolate<uint8_t, false>(m, p, out);
}

[[gnu::flatten]] void Interpolate16(const sMosaic<uint16_t>& m, const sPattern& p,
                                    const sPlanes<uint16_t>& out)
{
    Interpolate<uint16_t, false>(m, p, out);
}

#if defined(TC_HAS_AVX2_BUILD)
[[gnu::flatten, gnu::target("avx2")]] void
Interpolate8Avx2(const sMosaic<uint8_t>& m, const sPattern& p, const sPlanes<uint8_t>& out)
{
    Interpolate<uint8_t, true>(m, p, out);
}

[[gnu::flatten, gnu::target("avx2")]] void
Interpolate16Avx2(const sMosaic<uint16_t>& m, const sPattern& p, const sPlanes<uint16_t>& out)
{
    Interpolate<uint16_t, true>(m, p, out);
}
#endif

bool HasAvx2()
{
#if defined(TC_HAS_AVX2_BUILD)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

template <typename T>
void Run(const sTcFrame& frame, const sPattern& p, void* red, void* green, void* blue,
         uint32_t pixelPadding, uint32_t linePadding)
{
    const sMosaic<T> m{static_cast<const T*>(frame.ImageBuffer), frame.Width, frame.Height};
    const int64_t pixelStride = int64_t{pixelPadding} + 1;
    const sPlanes<T> out{{static_cast<T*>(red), static_cast<T*>(green), static_cast<T*>(blue)},
                         pixelStride,
                         m.width * pixelStride + linePadding};
    [[maybe_unused]] const bool avx2 = HasAvx2();
    if constexpr (sizeof(T) == 1) {
#if defined(TC_HAS_AVX2_BUILD)
        if (avx2) {
            Interpolate8Avx2(m, p, out);
            return;
        }
#endif
        Interpolate8(m, p, out);
    } else {
#if defined(TC_HAS_AVX2_BUILD)
        if (avx2) {
            Interpolate16Avx2(m, p, out);
            return;
        }
#endif
        Interpolate16(m, p, out);
    }
}

// Whether the mosaic lies inside what the frame says its buffer holds; a
// size of 0 is not given. A frame handed back unfilled may announce more
// than its buffer, and reading past it can fault.
bool MosaicFits(const sTcFrame& frame)
{
    const uint64_t bytesPerSample = frame.Format == TcFmtBayer16 ? 2 : 1;
    const uint64_t needed = uint64_t{frame.Width} * frame.Height * bytesPerSample;
    for (uint32_t given : {frame.ImageBufferSize, frame.ImageSize})
        if (given != 0 && given < needed)
            return false;
    return true;
}

} // namespace

} // namespace utility

extern "C" uint32_t TcUtilityColorInterpolate(const sTcFrame* frame, void* bufferRed,
                                              void* bufferGreen, void* bufferBlue,
                                              uint32_t pixelPadding, uint32_t linePadding)
{
    // The return value is not a status: callers ignore it. Frames it cannot
    // colour leave the planes untouched.
    if (frame == nullptr || frame->ImageBuffer == nullptr || bufferRed == nullptr ||
        bufferGreen == nullptr || bufferBlue == nullptr || frame->Width < 3 || frame->Height == 0 ||
        frame->BayerPattern > TcBayerBGGR || !utility::MosaicFits(*frame))
        return 0;
    const utility::sPattern& p = utility::kPatterns[frame->BayerPattern];
    if (frame->Format == TcFmtBayer8)
        utility::Run<uint8_t>(*frame, p, bufferRed, bufferGreen, bufferBlue, pixelPadding,
                              linePadding);
    else if (frame->Format == TcFmtBayer16)
        utility::Run<uint16_t>(*frame, p, bufferRed, bufferGreen, bufferBlue, pixelPadding,
                               linePadding);
    return 0;
}
