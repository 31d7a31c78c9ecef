// Big-endian (network order) field access, byte by byte, for packet codecs.
// Callers check lengths before they read or write.
#pragma once

#include <cstdint>

inline void TcPut16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

inline void TcPut24(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 16);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value);
}

inline void TcPut32(uint8_t* at, uint32_t value)
{
    TcPut16(at, static_cast<uint16_t>(value >> 16));
    TcPut16(at + 2, static_cast<uint16_t>(value));
}

inline uint16_t TcGet16(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

inline uint32_t TcGet24(const uint8_t* at)
{
    return (uint32_t{at[0]} << 16) | (uint32_t{at[1]} << 8) | at[2];
}

inline uint32_t TcGet32(const uint8_t* at)
{
    return (uint32_t{TcGet16(at)} << 16) | TcGet16(at + 2);
}
