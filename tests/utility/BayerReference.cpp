/*
 * Builds red, green and blue planes from a mosaic in plain, separate passes. Corner makes red or
 * blue, whose samples sit in every second row and column, and Green makes the plane sampled in a
 * checkerboard; both read only the mosaic, never values already interpolated. Borders runs last in
 * each, because it overwrites outer pixels and uses the written marks to find what is left. Its
 * closing asserts check that every pixel was reached.
 */
#include "BayerReference.h"

#include <algorithm>
#include <cassert>

namespace test {

namespace {

uint32_t Half(uint32_t a, uint32_t b)
{
    return (a + b) >> 1;
}

// Rounds down once, on the sum: 0, 1, 1, 2 give 1, while halves of halves would give 0. Four
// 16-bit samples fit in 32 bits.
uint32_t Quarter(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (a + b + c + d) >> 2;
}

// One plane under construction: its values and which pixels a pass wrote.
class Plane {
public:
    Plane(const sMosaic& mosaic) : m(mosaic), values(Size(), 0), written(Size(), false) {}

    uint32_t s(int y, int x) const
    {
        assert(y >= 0 && y < m.height && x >= 0 && x < m.width);
        return m.samples[size_t(y) * m.width + x];
    }

    void Put(int y, int x, uint32_t value)
    {
        assert(y >= 0 && y < m.height && x >= 0 && x < m.width);
        values[size_t(y) * m.width + x] = value;
        written[size_t(y) * m.width + x] = true;
    }

    bool Written(int y, int x) const { return written[size_t(y) * m.width + x]; }

    int W() const { return m.width; }
    int H() const { return m.height; }
    std::vector<uint32_t> Values() const { return values; }

private:
    size_t Size() const { return size_t(m.width) * m.height; }

    // Declared first because Size() reads it while the vectors are built. The mosaic must outlive
    // the plane.
    const sMosaic& m;
    std::vector<uint32_t> values;
    std::vector<bool> written;
};

// Last index with the parity of phase: phase 0 gives 4 for size 5 and 2 for size 4. Size must be
// at least 2.
int LastOfPhase(int phase, int size)
{
    return (size - 1 - phase) % 2 == 0 ? size - 1 : size - 2;
}

// A sample row (vertical == false) or a row between two (true): copies at
// the sample columns, averages of the two neighbours between them.
void HorizontalWalk(Plane& p, int y, int cx, bool vertical)
{
    const int xl = LastOfPhase(cx, p.W());
    auto v = [&](int x) { return vertical ? Half(p.s(y - 1, x), p.s(y + 1, x)) : p.s(y, x); };
    for (int x = cx; x < xl; x += 2) {
        p.Put(y, x, v(x));
        p.Put(y, x + 1, Half(v(x), v(x + 2)));
    }
    p.Put(y, xl, v(xl));
}

// Border rows and columns, then the fill of the pixels nothing wrote.
void Borders(Plane& p, int ry, int cx)
{
    const int W = p.W(), H = p.H();
    const int xl = LastOfPhase(cx, W), yl = LastOfPhase(ry, H);
    int lastTop = -1;
    // Each sample fills two pixels from column 0 on, so with cx 1 columns 0 and 1 both take the
    // sample at column 1.
    for (int k = 0; cx + 2 * k < W - 1; ++k) {
        p.Put(0, 2 * k, p.s(ry, cx + 2 * k));
        p.Put(0, 2 * k + 1, p.s(ry, cx + 2 * k));
        lastTop = cx + 2 * k;
    }
    int lastBottom = -1;
    for (int k = 0; cx + 2 * k < W - 1; ++k) {
        p.Put(H - 1, 2 * k, p.s(yl, cx + 2 * k));
        p.Put(H - 1, 2 * k + 1, p.s(yl, cx + 2 * k));
        lastBottom = cx + 2 * k;
    }
    if (lastBottom == W - 3) // the pixel right after the last pair
        p.Put(H - 1, W - 1 - cx, p.s(yl, W - 3));
    for (int k = 0; ry + 2 * k < H - 1; ++k) {
        for (int y : {2 * k, 2 * k + 1}) {
            p.Put(y, 0, p.s(ry + 2 * k, cx));
            p.Put(y, W - 1, p.s(ry + 2 * k, xl));
        }
    }
    // What no pass reached: the top row takes the bottom row's completion,
    // the outer columns continue their pass down to the last row.
    if (lastTop == W - 3 && !p.Written(0, W - 1 - cx))
        p.Put(0, W - 1 - cx, p.s(ry, W - 3));
    // With H 6 and ry 1 the column pass stops at row 3; an outer pixel still open in row 4 takes
    // sample row 5.
    for (int k = 0; 2 * k < H; ++k) {
        const int row = std::min(ry + 2 * k, yl);
        for (int y = 2 * k; y < std::min(2 * k + 2, H); ++y) {
            if (!p.Written(y, 0))
                p.Put(y, 0, p.s(row, cx));
            if (!p.Written(y, W - 1))
                p.Put(y, W - 1, p.s(row, xl));
        }
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            assert(p.Written(y, x));
}

std::vector<uint32_t> Corner(const sMosaic& m, int ry, int cx)
{
    Plane p(m);
    for (int y = ry; y < m.height - 1; y += 2)
        HorizontalWalk(p, y, cx, false);
    // Stopping before the last row keeps y + 1 inside the mosaic.
    for (int y = ry + 1; y < m.height - 1; y += 2)
        HorizontalWalk(p, y, cx, true);
    Borders(p, ry, cx);
    return p.Values();
}

std::vector<uint32_t> Green(const sMosaic& m)
{
    // In patterns 0 and 3 the odd rows begin with a green sample, in 1 and 2 the even rows.
    const bool odd = m.pattern == 0 || m.pattern == 3;
    Plane p(m);
    const int W = m.width;
    auto row = [&](int y) {
        const bool startsGreen = (y % 2 == 1) == odd;
        if (startsGreen) {
            for (int x = 1; x <= W - 2; x += 2) {
                p.Put(y, x, Quarter(p.s(y, x - 1), p.s(y - 1, x), p.s(y, x + 1), p.s(y + 1, x)));
                p.Put(y, x + 1, p.s(y, x + 1));
            }
        } else {
            int x = 1;
            for (; x < W - 2; x += 2) {
                p.Put(y, x, p.s(y, x));
                p.Put(y, x + 1,
                      Quarter(p.s(y + 1, x + 1), p.s(y - 1, x + 1), p.s(y, x), p.s(y, x + 2)));
            }
            const int xl = LastOfPhase(1, W);
            p.Put(y, xl, p.s(y, xl));
        }
    };
    for (int y = 1; y < m.height - 1; y += 2)
        row(y);
    for (int y = 2; y < m.height - 1; y += 2)
        row(y);
    // Only rows beginning with green feed the borders, so in pattern 0 pixel (0, 1) takes the
    // sample at (1, 0), though it is a green sample itself.
    Borders(p, odd ? 1 : 0, 0);
    return p.Values();
}

} // namespace

sPlanes ReferenceInterpolate(const sMosaic& m)
{
    // A single row has no sample of row phase 1, so the passes cannot run.
    if (m.height == 1) {
        const std::vector<uint32_t> zeros(size_t(m.width), 0);
        return {zeros, zeros, zeros};
    }
    // Red and blue phases (row, column) per pattern.
    static constexpr int kRed[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static constexpr int kBlue[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    return {Corner(m, kRed[m.pattern][0], kRed[m.pattern][1]), Green(m),
            Corner(m, kBlue[m.pattern][0], kBlue[m.pattern][1])};
}

} // namespace test
