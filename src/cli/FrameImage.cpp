#include "FrameImage.h"

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

struct sLayout {
    eTcImageFormat format;
    const char* name;
    uint32_t doubleBytes; // bytes per pixel, times two
    bool colour;          // written as P6
    bool wide;            // 16-bit samples
};

constexpr sLayout kLayouts[] = {
    {TcFmtMono8, "Mono8", 2, false, false},   {TcFmtMono16, "Mono16", 4, false, true},
    {TcFmtBayer8, "Bayer8", 2, false, false}, {TcFmtBayer16, "Bayer16", 4, false, true},
    {TcFmtRgb24, "Rgb24", 6, true, false},    {TcFmtRgb48, "Rgb48", 12, true, true},
    {TcFmtYuv411, "Yuv411", 3, true, false},  {TcFmtYuv422, "Yuv422", 4, true, false},
    {TcFmtYuv444, "Yuv444", 6, true, false},  {TcFmtBgr24, "Bgr24", 6, true, false},
    {TcFmtRgba32, "Rgba32", 8, true, false},  {TcFmtBgra32, "Bgra32", 8, true, false},
};

const sLayout* FindLayout(eTcImageFormat format)
{
    for (const sLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

uint8_t Clamp(double value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

// The viewer's conversion, so both show a YUV frame alike.
void YuvToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t* rgb)
{
    const double cu = u - 128.0, cv = v - 128.0;
    rgb[0] = Clamp(y + 1.370705 * cv);
    rgb[1] = Clamp(y - 0.698001 * cv - 0.337633 * cu);
    rgb[2] = Clamp(y + 1.732446 * cu);
}

// A sample LSB-aligned at `bitDepth` bits, as a big-endian 16-bit sample
// using the whole range.
void PutWide(uint32_t sample, uint32_t bitDepth, uint8_t* out)
{
    const unsigned shift = bitDepth >= 8 && bitDepth < 16 ? 16 - bitDepth : 0;
    const auto value = static_cast<uint16_t>(sample << shift);
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

// Little-endian camera samples to big-endian 16-bit ones.
void WidenSamples(const uint8_t* in, size_t count, uint32_t bitDepth, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i)
        PutWide(in[2 * i] | (in[2 * i + 1] << 8), bitDepth, out + 2 * i);
}

// Bayer mosaics the interpolation colours: three columns at least and a
// known pattern. Others are saved as the grey mosaic.
bool Colourable(const sTcFrame& frame)
{
    return (frame.Format == TcFmtBayer8 || frame.Format == TcFmtBayer16) && frame.Width >= 3 &&
           frame.BayerPattern <= TcBayerBGGR;
}

// Red-green-blue pixels: the planes interleaved with two samples between
// the pixels of each.
void Demosaic(const sTcFrame& frame, size_t pixels, uint8_t* out)
{
    if (frame.Format == TcFmtBayer8) {
        TcUtilityColorInterpolate(&frame, out, out + 1, out + 2, 2, 0);
        return;
    }
    std::vector<uint16_t> rgb(pixels * 3);
    TcUtilityColorInterpolate(&frame, rgb.data(), rgb.data() + 1, rgb.data() + 2, 2, 0);
    for (size_t i = 0; i < rgb.size(); ++i)
        PutWide(rgb[i], frame.BitDepth, out + 2 * i);
}

void ReorderColour(const uint8_t* in, size_t pixels, size_t stride, bool bgr, uint8_t* out)
{
    for (size_t i = 0; i < pixels; ++i, in += stride, out += 3) {
        out[0] = bgr ? in[2] : in[0];
        out[1] = in[1];
        out[2] = bgr ? in[0] : in[2];
    }
}

// U Y Y V Y Y (4:1:1), U Y V Y (4:2:2), U Y V (4:4:4): each pixel from its
// own Y and the chroma of its group.
void YuvFrame(eTcImageFormat format, const uint8_t* in, size_t pixels, uint8_t* out)
{
    for (size_t i = 0; i < pixels; ++i, out += 3) {
        if (format == TcFmtYuv444) {
            YuvToRgb(in[3 * i + 1], in[3 * i], in[3 * i + 2], out);
        } else if (format == TcFmtYuv422) {
            const uint8_t* group = in + 4 * (i / 2);
            YuvToRgb(group[i % 2 == 0 ? 1 : 3], group[0], group[2], out);
        } else {
            const uint8_t* group = in + 6 * (i / 4);
            static constexpr int kLuma[4] = {1, 2, 4, 5};
            YuvToRgb(group[kLuma[i % 4]], group[0], group[3], out);
        }
    }
}

} // namespace

uint32_t DoubleBytesPerPixel(const std::string& pixelFormat)
{
    for (const sLayout& layout : kLayouts)
        if (pixelFormat == layout.name)
            return layout.doubleBytes;
    return 0;
}

bool FrameToPnm(const sTcFrame& frame, sPnmImage& image)
{
    const sLayout* layout = FindLayout(frame.Format);
    if (layout == nullptr || frame.ImageBuffer == nullptr || frame.Width == 0 || frame.Height == 0)
        return false;
    const uint64_t pixels = uint64_t{frame.Width} * frame.Height;
    const uint64_t needed = (pixels * layout->doubleBytes + 1) / 2;
    if (needed > frame.ImageSize || frame.ImageSize > frame.ImageBufferSize)
        return false;
    const auto* in = static_cast<const uint8_t*>(frame.ImageBuffer);
    const size_t sampleBytes = layout->wide ? 2 : 1;
    const bool demosaic = Colourable(frame);
    const bool colour = layout->colour || demosaic;
    const size_t channels = colour ? 3 : 1;
    image.extension = colour ? "ppm" : "pgm";
    image.header = std::string(colour ? "P6\n" : "P5\n") + std::to_string(frame.Width) + " " +
                   std::to_string(frame.Height) + "\n" + (layout->wide ? "65535" : "255") + "\n";
    image.samples.resize(pixels * channels * sampleBytes);
    uint8_t* out = image.samples.data();
    if (demosaic) {
        Demosaic(frame, pixels, out);
        return true;
    }
    switch (frame.Format) {
    case TcFmtMono8:
    case TcFmtBayer8:
    case TcFmtRgb24:
        std::memcpy(out, in, image.samples.size());
        break;
    case TcFmtMono16:
    case TcFmtBayer16:
    case TcFmtRgb48:
        WidenSamples(in, pixels * channels, frame.BitDepth, out);
        break;
    case TcFmtBgr24:
    case TcFmtRgba32:
    case TcFmtBgra32:
        ReorderColour(in, pixels, layout->doubleBytes / 2, frame.Format != TcFmtRgba32, out);
        break;
    default: {
        // The last chroma group may be cut by the frame's end: pad it.
        const size_t groupPixels = frame.Format == TcFmtYuv411 ? 4 : 2;
        const size_t groups = (pixels + groupPixels - 1) / groupPixels;
        std::vector<uint8_t> whole(in, in + needed);
        whole.resize(groups * groupPixels * layout->doubleBytes / 2);
        YuvFrame(frame.Format, whole.data(), pixels, out);
        break;
    }
    }
    return true;
}

} // namespace cli
