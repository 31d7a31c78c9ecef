// The per-pixel rules of the Bayer interpolation, as closed forms: each
// output pixel is computed once, with the value the plane's passes (later
// ones overwriting earlier ones) would leave there. Interior rows go through
// runs of inner loops the compiler vectorises; the outer rows and columns,
// where the border rules live, are computed one pixel at a time.
#pragma once

#include <algorithm>
#include <cstdint>

namespace utility {

// Pixels per run of the inner loops: small enough for the stack, long enough
// that the per-run overhead vanishes.
constexpr int kRun = 512;

template <typename T>
inline T Half(T a, T b)
{
    // Truncating average without widening.
    return static_cast<T>((a & b) + ((a ^ b) >> 1));
}

template <typename T>
inline T Quarter(T a, T b, T c, T d)
{
    return static_cast<T>((uint32_t{a} + b + c + d) >> 2);
}

// mask ? a : b, lane by lane, with an all-ones or all-zeros mask.
template <typename T>
inline T Select(T mask, T a, T b)
{
    return static_cast<T>((a & mask) | (b & static_cast<T>(~mask)));
}

// All-ones at odd indexes: the select masks of the inner loops, which
// alternate with the column.
template <typename T>
struct sAlternating {
    T at[kRun + 1];
};

template <typename T>
constexpr sAlternating<T> MakeAlternating()
{
    sAlternating<T> masks{};
    for (int i = 0; i <= kRun; ++i)
        masks.at[i] = (i & 1) != 0 ? static_cast<T>(~T{0}) : T{0};
    return masks;
}

template <typename T>
inline constexpr sAlternating<T> kAlternating = MakeAlternating<T>();

template <typename T>
struct sMosaic {
    const T* samples;
    int64_t width;
    int64_t height;

    const T* Row(int64_t y) const { return samples + y * width; }
    T At(int64_t y, int64_t x) const { return samples[y * width + x]; }
};

// Where a plane's samples sit. Red and blue: every other row from `row` and
// every other column from `column`. Green: where row + column has the
// parity `row`; its outer rows and columns follow the phase (row, 0).
struct sPlaneRule {
    bool green;
    int64_t row;
    int64_t column;
};

// The last index below `size` with the parity of `phase`.
inline int64_t LastOfPhase(int64_t phase, int64_t size)
{
    return phase + ((size - 1 - phase) & ~int64_t{1});
}

// The outer columns are written two rows at a time from the plane's sample
// rows down to this row (-1: none); below it they continue with the last
// sample row.
inline int64_t LastOuterColumnRow(const sPlaneRule& r, int64_t height)
{
    return r.row < height - 1 ? 2 * ((height - 2 - r.row) / 2) + 1 : -1;
}

inline int64_t OuterColumnSampleRow(const sPlaneRule& r, int64_t height, int64_t y)
{
    return std::min(r.row + 2 * (y / 2), LastOfPhase(r.row, height));
}

// Red or blue inside the plane's sample rows and columns.
template <typename T>
T CornerInside(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, int64_t x)
{
    auto vertical = [&](int64_t column) {
        return ((y - r.row) & 1) != 0 ? Half(m.At(y - 1, column), m.At(y + 1, column))
                                      : m.At(y, column);
    };
    return ((x - r.column) & 1) != 0 ? Half(vertical(x - 1), vertical(x + 1)) : vertical(x);
}

template <typename T>
T GreenInside(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, int64_t x)
{
    if (((y + x) & 1) == r.row)
        return m.At(y, x);
    return Quarter(m.At(y, x - 1), m.At(y - 1, x), m.At(y, x + 1), m.At(y + 1, x));
}

// Column 0 (right false) or width - 1 of any row.
template <typename T>
T OuterColumn(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, bool right)
{
    const int64_t W = m.width, H = m.height;
    const int64_t x = right ? W - 1 : 0;
    const int64_t sampleColumn = right ? LastOfPhase(r.column, W) : r.column;
    const int64_t sampleRow = OuterColumnSampleRow(r, H, y);
    if (y <= LastOuterColumnRow(r, H))
        return m.At(sampleRow, sampleColumn);
    if (y == 0 || y == H - 1) {
        // The outer rows' pairs end one short on odd widths; the last pixel
        // repeats the last sample used.
        if (right && r.column == 0 && (W & 1) != 0)
            return m.At(sampleRow, W - 3);
        return m.At(sampleRow, sampleColumn);
    }
    // An inner row below the outer columns' pass keeps what its own row
    // pass wrote there, if anything.
    if (r.green)
        return right && ((y + x) & 1) == r.row ? m.At(y, x) : m.At(sampleRow, sampleColumn);
    if (x == sampleColumn)
        return CornerInside(m, r, y, x);
    return m.At(sampleRow, sampleColumn);
}

// Columns 1 to width - 2 of row 0 or height - 1: each pair of pixels repeats
// one sample of the plane's first or last sample row.
template <typename T>
T OuterRow(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, int64_t x)
{
    const int64_t W = m.width;
    const int64_t sampleRow = y == 0 ? r.row : LastOfPhase(r.row, m.height);
    if (r.column == 1 && (W & 1) == 0 && x == W - 2) {
        // Past the last pair: a top row that is a sample row keeps its own
        // average, otherwise the last sample used is repeated.
        if (y == 0 && r.row == 0)
            return Half(m.At(0, W - 3), m.At(0, W - 1));
        return m.At(sampleRow, W - 3);
    }
    return m.At(sampleRow, r.column + 2 * (x / 2));
}

// Columns x0 to x0 + n - 1 (inside 1 to width - 2) of an inner row y.
template <typename T>
inline void InnerRun(const sMosaic<T>& m, const sPlaneRule& r, int64_t y, int64_t x0, int n,
                     T* __restrict out)
{
    const T* __restrict mid = m.Row(y) + x0;
    const T* __restrict up = mid - m.width;
    const T* __restrict down = mid + m.width;
    if (r.green) {
        const T* __restrict green = kAlternating<T>.at + ((y + x0 + r.row + 1) & 1);
        for (int i = 0; i < n; ++i)
            out[i] = Select(green[i], mid[i], Quarter(mid[i - 1], up[i], mid[i + 1], down[i]));
        return;
    }
    const T* __restrict between = kAlternating<T>.at + ((x0 - r.column) & 1);
    if (((y - r.row) & 1) == 0) {
        for (int i = 0; i < n; ++i)
            out[i] = Select(between[i], Half(mid[i - 1], mid[i + 1]), mid[i]);
        return;
    }
    // Each column's vertical average once, for its own pixel and both
    // neighbours.
    T vertical[kRun + 2];
    for (int i = -1; i <= n; ++i)
        vertical[i + 1] = Half(up[i], down[i]);
    for (int i = 0; i < n; ++i)
        out[i] = Select(between[i], Half(vertical[i], vertical[i + 2]), vertical[i + 1]);
}

} // namespace utility
