// The maker's constants, shared with the camera firmware (and so with the
// library, which must use the same values).
//
//   TcVendorTag      0x54435354 ("TCST"), first word of every maker block.
//   TcVendorOuiHigh  0x0254, upper 16 bits of every hardware address.
//   TcVendorOuiMask  0x43000000, the lower 32 bits of a hardware address must
//                    share a bit with it.
//
// Simulated cameras therefore default to hardware addresses 02:54:43:xx:xx:xx
// (a locally administered prefix, so no real vendor's block is borrowed).
#pragma once

#include <cstdint>

namespace camsim {

inline constexpr std::uint32_t kVendorTag = 0x54435354u;
inline constexpr std::uint16_t kVendorOuiHigh = 0x0254u;
inline constexpr std::uint32_t kVendorOuiMask = 0x43000000u;
inline constexpr std::uint8_t kMacPrefix[3] = {0x02, 0x54, 0x43};

inline constexpr std::uint16_t kGvcpPort = 3956;

} // namespace camsim
