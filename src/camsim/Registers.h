// Register addresses the simulated camera implements.
#pragma once

#include <cstdint>

namespace camsim::reg {

// Bootstrap registers
inline constexpr std::uint32_t kVersion = 0x0000;
inline constexpr std::uint32_t kDeviceMode = 0x0004;
// The 48-bit hardware address takes two registers: by GigE Vision, its first two bytes sit in the
// low half of this one and the remaining four in kMacLow.
inline constexpr std::uint32_t kMacHigh = 0x0008;
inline constexpr std::uint32_t kMacLow = 0x000C;
// Easily confused with kCurrentIp: this register and kIpCurrent describe the methods of IP
// configuration, supported and in use, while the address itself is in kCurrentIp.
inline constexpr std::uint32_t kIpOptions = 0x0010;
inline constexpr std::uint32_t kIpCurrent = 0x0014;
// Address, mask and gateway lie 16 bytes apart, not 4, so they cannot be treated as three
// consecutive registers.
inline constexpr std::uint32_t kCurrentIp = 0x0024;
inline constexpr std::uint32_t kCurrentMask = 0x0034;
inline constexpr std::uint32_t kCurrentGateway = 0x0044;
// The text fields run back to back from here: 0x0048 + 32 = 0x0068, and so on to kUserName, which
// ends before 0x00F8. Writing one with too large a size spills into the next.
inline constexpr std::uint32_t kManufacturer = 0x0048;  // 32 bytes
inline constexpr std::uint32_t kModelName = 0x0068;     // 32 bytes
inline constexpr std::uint32_t kDeviceVersion = 0x0088; // 32 bytes
inline constexpr std::uint32_t kMakerInfo = 0x00A8;     // 48 bytes
inline constexpr std::uint32_t kSerialText = 0x00D8;    // 16 bytes
inline constexpr std::uint32_t kUserName = 0x00E8;      // 16 bytes
inline constexpr std::uint32_t kInterfaces = 0x0600;
// Same 16-byte stride as the current settings: the mask is at +0x10 and the gateway at +0x20.
inline constexpr std::uint32_t kStoredIp = 0x064C;
inline constexpr std::uint32_t kStoredMask = 0x065C;
inline constexpr std::uint32_t kStoredGateway = 0x066C;
inline constexpr std::uint32_t kMessageChannels = 0x0900;
inline constexpr std::uint32_t kStreamChannels = 0x0904;
inline constexpr std::uint32_t kGvcpCapability = 0x0934;
// A bit mask for the value held in kGvcpCapability, not an address like its neighbours.
inline constexpr std::uint32_t kCapabilityConcatenation =
    0x1; // several registers per READREG/WRITEREG
// In milliseconds, by the GigE Vision standard.
inline constexpr std::uint32_t kHeartbeatTimeout = 0x0938;
// High and low halves of one 64-bit count of ticks per second: high * 2^32 + low.
inline constexpr std::uint32_t kTickFrequencyHigh = 0x093C;
inline constexpr std::uint32_t kTickFrequencyLow = 0x0940;
// By GigE Vision, an application claims and releases control of the device through this register.
inline constexpr std::uint32_t kPrivilege = 0x0A00;
inline constexpr std::uint32_t kMessagePort = 0x0B00;
inline constexpr std::uint32_t kMessageDestination = 0x0B10;
inline constexpr std::uint32_t kMessageTimeout = 0x0B14;
inline constexpr std::uint32_t kMessageRetries = 0x0B18;
inline constexpr std::uint32_t kStreamPort = 0x0D00;
// By GigE Vision only the low 16 bits are the packet size; the top bits carry flags, so the raw
// value must be masked before it is used as a length.
inline constexpr std::uint32_t kStreamPacketSize = 0x0D04;
// Counted in timestamp ticks, so its duration depends on the tick frequency: 1000 ticks at 1 MHz
// last 1 ms.
inline constexpr std::uint32_t kStreamPacketDelay = 0x0D08;
inline constexpr std::uint32_t kStreamDestination = 0x0D18;

// Maker information block
inline constexpr std::uint32_t kInfoBlock = 0xF000; // 256 bytes
inline constexpr std::uint32_t kInfoLayout = 0xF004;
inline constexpr std::uint32_t kInfoUniqueId = 0xF008;
inline constexpr std::uint32_t kInfoSerialPrefix = 0xF00C;
inline constexpr std::uint32_t kInfoPartNumber = 0xF010;
inline constexpr std::uint32_t kInfoPartVersion = 0xF014;
inline constexpr std::uint32_t kInfoPartRevision = 0xF018;
inline constexpr std::uint32_t kInfoSerialNumber = 0xF01C;
// The value of kInfoLayout decides where to look: layout 1 has the part number and version at
// 0xF010 and 0xF014, the others have them here.
inline constexpr std::uint32_t kInfoPartNumberOld = 0xF02C; // layouts other than 1
inline constexpr std::uint32_t kInfoPartVersionOld = 0xF030;
// The firmware registers lie past the information block, which ends at 0xF0FF, so a read of its
// 256 bytes does not include them.
inline constexpr std::uint32_t kFirmwareMajor = 0xF110;
inline constexpr std::uint32_t kFirmwareMinor = 0xF114;
inline constexpr std::uint32_t kFirmwareBuild = 0xF118;

// Camera registers
inline constexpr std::uint32_t kFeatureInquiry = 0x10000;
// The pairing of an inquiry register at the group's base with an invalid register at +0x10 recurs
// at 0x12000, 0x13000 and 0x14000.
inline constexpr std::uint32_t kImageModeInquiry = 0x11000;
inline constexpr std::uint32_t kImageModeInvalid = 0x11010;
inline constexpr std::uint32_t kSensorInfo = 0x11020;
inline constexpr std::uint32_t kSensorWidth = 0x11024;
inline constexpr std::uint32_t kSensorHeight = 0x11028;
// Both axes use the same order of inquiry, maximum and value at +0, +4 and +8; the Y set is the X
// set plus 0x20.
inline constexpr std::uint32_t kBinningXInquiry = 0x11100;
inline constexpr std::uint32_t kBinningXMax = 0x11104;
inline constexpr std::uint32_t kBinningX = 0x11108;
inline constexpr std::uint32_t kBinningYInquiry = 0x11120;
inline constexpr std::uint32_t kBinningYMax = 0x11124;
inline constexpr std::uint32_t kBinningY = 0x11128;
inline constexpr std::uint32_t kStreamBytesMax = 0x11140;
inline constexpr std::uint32_t kStreamBytesPerSecond = 0x11144;
inline constexpr std::uint32_t kBandwidthMode = 0x11150;
inline constexpr std::uint32_t kStreamHold = 0x11160;
inline constexpr std::uint32_t kStreamHoldCapacity = 0x11164;
inline constexpr std::uint32_t kStreamFormat = 0x11168;
inline constexpr std::uint32_t kImageFormatInquiry = 0x12000;
inline constexpr std::uint32_t kImageFormatInvalid = 0x12010;
inline constexpr std::uint32_t kPixelInquiryA = 0x12100;
inline constexpr std::uint32_t kPixelInquiryB = 0x12104;
inline constexpr std::uint32_t kMaxWidth = 0x12110;
inline constexpr std::uint32_t kMaxHeight = 0x12114;
// From here to kMirror six registers follow each other without a gap, 0x12120 to 0x12134, so one
// span of 24 bytes covers them.
inline constexpr std::uint32_t kPixelFormat = 0x12120;
inline constexpr std::uint32_t kWidth = 0x12124;
inline constexpr std::uint32_t kHeight = 0x12128;
inline constexpr std::uint32_t kRegionX = 0x1212C;
inline constexpr std::uint32_t kRegionY = 0x12130;
inline constexpr std::uint32_t kMirror = 0x12134;
inline constexpr std::uint32_t kFrameBytes = 0x12200;
inline constexpr std::uint32_t kAcqInquiry = 0x13000;
inline constexpr std::uint32_t kAcqInvalid = 0x13010;
inline constexpr std::uint32_t kAcqCommand = 0x13014;
inline constexpr std::uint32_t kAcqCommandInquiry = 0x130F0;
inline constexpr std::uint32_t kAcqModeInquiry = 0x13100;
inline constexpr std::uint32_t kAcqMode = 0x13104;
inline constexpr std::uint32_t kAcqFrameCount = 0x13108;
inline constexpr std::uint32_t kRecorderPreEvent = 0x1310C;
inline constexpr std::uint32_t kTriggerModeInquiry = 0x13120;
inline constexpr std::uint32_t kTriggerMode = 0x13124;
inline constexpr std::uint32_t kPeriodMin = 0x13130;
inline constexpr std::uint32_t kPeriodMax = 0x13134;
inline constexpr std::uint32_t kPeriod = 0x13138;
inline constexpr std::uint32_t kTriggerEvent = 0x13140;
// A different register from kTriggerDelayLimit at 0x13164, despite the similar name.
inline constexpr std::uint32_t kTriggerDelayMax = 0x13144;
inline constexpr std::uint32_t kTriggerDelay = 0x13148;
inline constexpr std::uint32_t kSoftwareTrigger = 0x13150;
inline constexpr std::uint32_t kTriggerRequest = 0x13160;
inline constexpr std::uint32_t kTriggerDelayLimit = 0x13164;
// The four blocks from here to kAcqRecBlock are unevenly spaced, 0xC0, 0x40 and 0x80 bytes apart,
// so none can be computed from another with a fixed stride.
inline constexpr std::uint32_t kFrameStartBlock = 0x13400;
inline constexpr std::uint32_t kAcqStartBlock = 0x134C0;
inline constexpr std::uint32_t kAcqEndBlock = 0x13500;
inline constexpr std::uint32_t kAcqRecBlock = 0x13580;
inline constexpr std::uint32_t kControlsInquiry = 0x14000;
inline constexpr std::uint32_t kControlsInvalid = 0x14010;
inline constexpr std::uint32_t kIoInquiry = 0x15000;
inline constexpr std::uint32_t kSyncInLevels = 0x15110;
inline constexpr std::uint32_t kSyncOutLevels = 0x15114;
inline constexpr std::uint32_t kStrobeLimit = 0x15160;
// Output n has its inquiry at 0x15140 + 8n and its mode 4 bytes later. There is room for four: the
// mode of output 3 is at 0x1515C, and a fifth output would land on kStrobeLimit.
inline constexpr std::uint32_t kSyncOutBlock = 0x15140; // inquiry, mode; 8 bytes per output
// For strobe 1 the inquiry is at 0x15180 and the duration at 0x1518C.
inline constexpr std::uint32_t kStrobeBlock =
    0x15170; // inquiry, mode, delay, duration; 16 per strobe
inline constexpr std::uint32_t kConfigInquiry = 0x17000;
inline constexpr std::uint32_t kConfigCount = 0x17100;
inline constexpr std::uint32_t kConfigIndex = 0x17104;
inline constexpr std::uint32_t kConfigPowerUp = 0x17108;
inline constexpr std::uint32_t kEventsInquiry = 0x22010;
// Sits 8 bytes after the inquiry, not in the next register.
inline constexpr std::uint32_t kEventsEnable = 0x22018;

} // namespace camsim::reg
