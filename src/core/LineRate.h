// What an adapter's line carries: receive buffers are sized to ride out a
// stall of the reading thread at full line rate.
#pragma once

#include <chrono>
#include <cstdint>

// The link speed in Mbit/s as the system reports it, or this when it does
// not say (down, virtual, unknown): receivers then plan for 1 Gbit/s.
inline constexpr uint32_t kTcAssumedLinkMbits = 1000;
uint32_t TcLinkSpeedMbits(const char* interfaceName);

// Bytes the line carries in the span at that speed.
uint64_t TcLineBytes(uint32_t megabits, std::chrono::milliseconds span);
