// Pixel formats the camera can send: GigE Vision code, packing and size.
#pragma once

#include <cstdint>

namespace camsim {

enum class Packing {
    Mono8,
    Mono16,
    Bayer8,
    Bayer16,
    Rgb24,
    Bgr24,
    Rgba32,
    Bgra32,
    Rgb48,
    Yuv411,
    Yuv422,
    Yuv444
};

struct PixelFormatInfo {
    std::uint32_t code;
    const char* name;
    Packing packing;
    std::uint32_t bytesNum; // bytes per pixel = bytesNum / bytesDen
    std::uint32_t bytesDen;
    std::uint32_t bayerPhase; // 0 RG, 1 GB, 2 GR, 3 BG (first two pixels of row 0)
};

// nullptr for codes the camera does not know.
const PixelFormatInfo* findPixelFormat(std::uint32_t code);
std::uint64_t frameBytes(const PixelFormatInfo& info, std::uint32_t width, std::uint32_t height);

// The format codes offered by inquiry words A (0x12100) and B (0x12104) at a
// sensor bit depth: the codes a host may select.
bool formatOffered(std::uint32_t code, std::uint32_t inquiryA, std::uint32_t inquiryB,
                   std::uint32_t bitDepth);

} // namespace camsim
