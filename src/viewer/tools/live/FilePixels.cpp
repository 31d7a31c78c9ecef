/*
 * Builds the pixel data of a TIFF and the whole contents of a BMP in memory. TiffPixels starts
 * from the camera frame: it looks up the layout, checks the buffer, allocates, and lets FillTiff
 * convert, keeping 16-bit samples at 16 bits. BmpFile starts from a picture already converted for
 * display and writes 24-bit colour even for grey. Both report a failed allocation as false instead
 * of throwing.
 */
#include "FilePixels.h"

#include <cstring>
#include <exception>
#include <utility>

#include "FrameLayout.h"

namespace orvisto {
namespace {

constexpr std::uint32_t kBmpHeaderBytes = 54;

std::uint16_t Load16(const std::uint8_t* at)
{
    std::uint16_t sample;
    std::memcpy(&sample, at, sizeof sample);
    return sample;
}

void Store16(std::uint8_t* at, std::uint16_t sample)
{
    std::memcpy(at, &sample, sizeof sample);
}

// Every 16-bit sample of `count` shifted left by the frame's depth.
void Widen16(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned shift)
{
    // Input and output may be the same buffer, as each sample is read before its own place is
    // written. A shift of 4 turns 0x0FFF into 0xFFF0.
    for (std::size_t i = 0; i < count; ++i)
        Store16(out + 2 * i, static_cast<std::uint16_t>(Load16(in + 2 * i) << shift));
}

// Swaps the first and third byte of each pixel; the rest is copied.
void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                 std::size_t bytesPerPixel)
{
    // The full copy comes first so that a fourth byte is carried over too. The two buffers must
    // not overlap.
    std::memcpy(out, in, pixels * bytesPerPixel);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* pixel = out + i * bytesPerPixel;
        std::swap(pixel[0], pixel[2]);
    }
}

void FillTiff(const sTcFrame& frame, std::uint8_t* out)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    const std::size_t pixels = std::size_t{frame.Width} * frame.Height;
    const unsigned shift = UpShift(frame.BitDepth);
    switch (frame.Format) {
    case TcFmtMono8:
        std::memcpy(out, in, pixels);
        break;
    case TcFmtMono16:
        Widen16(in, out, pixels, shift);
        break;
    case TcFmtBayer8:
        // The pointers run in the opposite order to the display conversion, giving red first, and
        // the last argument is 0 because these rows have no padding.
        TcUtilityColorInterpolate(&frame, out, out + 1, out + 2, 2, 0);
        break;
    case TcFmtBayer16: {
        auto* samples = reinterpret_cast<std::uint16_t*>(out);
        // Interpolated at the camera's own depth first; the samples are then widened in place,
        // three per pixel.
        TcUtilityColorInterpolate(&frame, samples, samples + 1, samples + 2, 2, 0);
        Widen16(out, out, pixels * 3, shift);
        break;
    }
    case TcFmtRgb24:
        std::memcpy(out, in, pixels * 3);
        break;
    case TcFmtRgb48:
        Widen16(in, out, pixels * 3, shift);
        break;
    case TcFmtBgr24:
        SwapRedBlue(in, out, pixels, 3);
        break;
    case TcFmtRgba32:
        std::memcpy(out, in, pixels * 4);
        break;
    case TcFmtBgra32:
        SwapRedBlue(in, out, pixels, 4);
        break;
    default:
        break;
    }
}

// Written low byte first whatever the machine's byte order, as BMP requires.
void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void BmpHeader(std::uint8_t* header, std::uint32_t width, std::uint32_t height,
               std::uint32_t imageSize)
{
    // Expects a zeroed buffer: the fields not set here, such as the reserved words and the
    // compression type, must read 0.
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, imageSize + kBmpHeaderBytes);
    Put32(header + 10, kBmpHeaderBytes);
    // Size of the second header, which starts at byte 14; 14 and 40 make the 54 bytes before the
    // pixels.
    Put32(header + 14, 40);
    Put32(header + 18, width);
    // A negative height marks rows stored from the top down. It is widened before the sign change,
    // so 480 is stored as 4294966816, the 32-bit pattern of -480.
    Put32(header + 22, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))); // top-down
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, imageSize);
    Put32(header + 38, 72);
    Put32(header + 42, 72);
}

} // namespace

bool TiffLayoutOf(eTcImageFormat format, TiffLayout& layout)
{
    switch (format) {
    case TcFmtMono8:
        layout = {8, 1, 1, 1};
        return true;
    case TcFmtMono16:
        layout = {16, 1, 1, 2};
        return true;
    // A Bayer mosaic has one sample per pixel in the frame but three here, because FillTiff
    // interpolates it to full colour.
    case TcFmtBayer8:
    case TcFmtRgb24:
    case TcFmtBgr24:
        layout = {8, 3, 2, 3};
        return true;
    case TcFmtBayer16:
    case TcFmtRgb48:
        layout = {16, 3, 2, 6};
        return true;
    case TcFmtRgba32:
    case TcFmtBgra32:
        layout = {8, 4, 2, 4};
        return true;
    // The YUV formats end here, so TiffPixels refuses them before FillTiff is reached.
    default:
        return false;
    }
}

bool TiffPixels(const sTcFrame& frame, std::vector<std::uint8_t>& pixels)
{
    TiffLayout layout;
    if (!TiffLayoutOf(frame.Format, layout) || !HoldsWholeImage(frame))
        return false;
    // The first factor is 64 bits wide, so the product is not cut to 32 bits for a large image.
    const std::uint64_t size = std::uint64_t{layout.bytesPerPixel} * frame.Width * frame.Height;
    try {
        pixels.assign(size, 0);
    } catch (const std::exception&) {
        return false;
    }
    FillTiff(frame, pixels.data());
    return true;
}

bool BmpFile(const DisplayPicture& picture, std::vector<std::uint8_t>& file)
{
    // The colour stride is used for grey pictures too, since the file has three bytes per pixel
    // either way.
    const std::uint64_t rowBytes = DisplayStride(picture.width, true);
    const std::uint64_t imageSize = rowBytes * picture.height;
    // The header stores the file size in 32 bits, so a larger picture is refused before
    // allocating.
    if (!picture.pixels || imageSize + kBmpHeaderBytes > UINT32_MAX)
        return false;
    try {
        file.assign(kBmpHeaderBytes + imageSize, 0);
    } catch (const std::exception&) {
        return false;
    }
    BmpHeader(file.data(), picture.width, picture.height, static_cast<std::uint32_t>(imageSize));
    std::uint8_t* out = file.data() + kBmpHeaderBytes;
    // The two sides advance separately, the input by the picture's stride and the output by the
    // file's. Row padding keeps the zeros from the allocation.
    for (std::uint32_t y = 0; y < picture.height; ++y, out += rowBytes) {
        const std::uint8_t* in = picture.pixels + y * picture.stride;
        if (picture.colour) {
            std::memcpy(out, in, std::size_t{3} * picture.width);
            continue;
        }
        // Each grey byte is repeated as blue, green and red.
        for (std::uint32_t x = 0; x < picture.width; ++x)
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    return true;
}

} // namespace orvisto
