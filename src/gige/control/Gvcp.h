// GVCP constants: command and answer codes, flags, the registers the library
// itself uses, and the maker's extension values shared with the cameras'
// firmware.
#pragma once

#include <cstdint>

namespace gvcp {

inline constexpr uint16_t kPort = 3956;
inline constexpr uint8_t kKey = 0x42;
inline constexpr uint32_t kHeaderSize = 8;
inline constexpr uint32_t kMaxPayload = 540;
inline constexpr uint32_t kBufferSize = kHeaderSize + kMaxPayload; // 548

// Flags.
inline constexpr uint8_t kFlagAckRequired = 0x01;
inline constexpr uint8_t kFlagBroadcastAnswer = 0x10; // discovery: may answer by broadcast
inline constexpr uint8_t kFlagLoaderAck = 0x80;       // loader in unicast mode

// Commands and their answers.
inline constexpr uint16_t kDiscoveryCmd = 0x0002;
inline constexpr uint16_t kDiscoveryAck = 0x0003;
inline constexpr uint16_t kPacketResendCmd = 0x0040;
inline constexpr uint16_t kReadRegCmd = 0x0080;
inline constexpr uint16_t kReadRegAck = 0x0081;
inline constexpr uint16_t kWriteRegCmd = 0x0082;
inline constexpr uint16_t kWriteRegAck = 0x0083;
inline constexpr uint16_t kReadMemCmd = 0x0084;
inline constexpr uint16_t kReadMemAck = 0x0085;
inline constexpr uint16_t kWriteMemCmd = 0x0086;
inline constexpr uint16_t kWriteMemAck = 0x0087;
inline constexpr uint16_t kEventCmd = 0x00C0;
inline constexpr uint16_t kEventDataCmd = 0x00C2;
inline constexpr uint16_t kEventAck = 0x00C1; // for both event commands
// A device's notice that the answer to a command will take longer: the
// acknowledge id is the request's, the 4-byte payload ends with the time to
// completion in milliseconds (16 bits).
inline constexpr uint16_t kPendingAck = 0x0089;
inline constexpr uint32_t kPendingAckSize = 4;
inline constexpr uint16_t kLoaderAnnounce = 0x8800;
inline constexpr uint16_t kMakerDataCmd = 0x8801;
inline constexpr uint16_t kMakerDataAck = 0x8802;
inline constexpr uint16_t kMakerCmd = 0x8803;
inline constexpr uint16_t kMakerAck = 0x8804;
inline constexpr uint16_t kIpConfigReadCmd = 0x9000;
inline constexpr uint16_t kIpConfigReadAck = 0x9001;
inline constexpr uint16_t kIpConfigWriteCmd = 0x9002;
inline constexpr uint16_t kIpConfigWriteAck = 0x9003;

// Acknowledgement statuses. NoMessage and CannotBuild are also what the
// library itself completes a command with when nothing answers or the
// command cannot be built.
inline constexpr uint16_t kStatusSuccess = 0x0000;
inline constexpr uint16_t kStatusNotImplemented = 0x8001;
inline constexpr uint16_t kStatusInvalidParameter = 0x8002;
inline constexpr uint16_t kStatusInvalidAddress = 0x8003;
inline constexpr uint16_t kStatusWriteProtect = 0x8004;
inline constexpr uint16_t kStatusBadAlignment = 0x8005;
inline constexpr uint16_t kStatusAccessDenied = 0x8006;
inline constexpr uint16_t kStatusBusy = 0x8007;
inline constexpr uint16_t kStatusLocalProblem = 0x8008;
inline constexpr uint16_t kStatusMessageMismatch = 0x8009;
inline constexpr uint16_t kStatusInvalidProtocol = 0x800A;
inline constexpr uint16_t kStatusNoMessage = 0x800B; // no answer, or controller stopped
inline constexpr uint16_t kStatusPacketUnavailable = 0x800C;
inline constexpr uint16_t kStatusDataOverrun = 0x800D;
inline constexpr uint16_t kStatusInvalidHeader = 0x800E;
inline constexpr uint16_t kStatusCannotBuild = 0x8FFF;

// Limits.
inline constexpr uint32_t kMaxReadRegisters = 135;
inline constexpr uint32_t kMaxWriteRegisters = 67;
inline constexpr uint32_t kMaxMemoryLength = 532;
inline constexpr uint32_t kMaxEventEntries = 33;
inline constexpr uint32_t kEventEntrySize = 16;
inline constexpr uint32_t kDiscoveryAnswerSize = 248;
inline constexpr uint32_t kMakerBlockSize = 16;
inline constexpr uint32_t kIpBlockSize = 40;
inline constexpr uint32_t kPacketResendSize = 12;

// Bits of the GVCP capability register (reg::kGvcpCapability).
// Concatenation: several operations in one READREG or WRITEREG. A device
// without it answers only the first register of a longer one.
inline constexpr uint32_t kCapabilityConcatenation = 0x01;

// The maker's extension. The tag opens every maker block; a camera's
// hardware address carries the maker's prefix: its upper 16 bits equal
// kVendorOuiHigh and its lower 32 bits share a bit with kVendorOuiMask.
inline constexpr uint32_t kVendorTag = 0x54435354; // "TCST"
inline constexpr uint16_t kVendorOuiHigh = 0x0254;
inline constexpr uint32_t kVendorOuiMask = 0x43000000;

// Registers the library reads or writes itself.
namespace reg {
inline constexpr uint32_t kMacHigh = 0x0008;
inline constexpr uint32_t kMacLow = 0x000C;
inline constexpr uint32_t kCurrentIp = 0x0024;
inline constexpr uint32_t kCurrentSubnet = 0x0034;
inline constexpr uint32_t kModelName = 0x0068;
inline constexpr uint32_t kUserName = 0x00E8; // 16 bytes
inline constexpr uint32_t kGvcpCapability = 0x0934;
inline constexpr uint32_t kHeartbeatTimeout = 0x0938;
inline constexpr uint32_t kTickFrequencyHigh = 0x093C;
inline constexpr uint32_t kTickFrequencyLow = 0x0940;
inline constexpr uint32_t kControlPrivilege = 0x0A00;
inline constexpr uint32_t kMessagePort = 0x0B00;
inline constexpr uint32_t kMessageDestination = 0x0B10;
inline constexpr uint32_t kStreamPort = 0x0D00;
inline constexpr uint32_t kStreamPacketSize = 0x0D04;
inline constexpr uint32_t kStreamDestination = 0x0D18;
// Set in the packet size register: the camera sends stream packets unfragmented.
inline constexpr uint32_t kStreamDoNotFragment = 0x40000000;
inline constexpr uint32_t kMakerInfo = 0xF000; // 256 bytes
inline constexpr uint32_t kModelCode = 0xF010;
} // namespace reg

} // namespace gvcp
