// Big-endian field access for GVCP/GVSP buffers. Callers check lengths first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camsim {

inline std::uint16_t getBe16(const std::uint8_t* p)
{
    // The bytes widen to int before the shift, so 0x12, 0x34 gives 0x1234 with nothing lost.
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t getBe24(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
}

inline std::uint32_t getBe32(const std::uint8_t* p)
{
    // Widening to unsigned first matters: a top byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline void putBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void putBe24(std::uint8_t* p, std::uint32_t v)
{
    // The top byte of v is dropped: 0x01020304 is written as 02 03 04.
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}

inline void putBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

} // namespace camsim
