// The seam between the library's stream object for packet-filter devices
// and the device that takes stream packets off the adapter and assembles
// images straight into the application's frame buffers. Requests and
// answers are byte records in host order, as the device protocol defines
// them; buffer addresses cross the seam at full pointer width.
//
// Two devices sit behind it: the library's packet-ring engine and, in
// tests, a scripted double.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Event.h"
#include "core/Status.h"

namespace filter {

// Request codes.
inline constexpr uint32_t kConfigure = 0x222000;
inline constexpr uint32_t kUnregister = 0x222004;
inline constexpr uint32_t kStart = 0x222008;
inline constexpr uint32_t kStop = 0x22200C;
inline constexpr uint32_t kQueueFrame = 0x222010;
inline constexpr uint32_t kAbort = 0x222018;
inline constexpr uint32_t kStatistics = 0x22201C;
inline constexpr uint32_t kBoundCheck = 0x222020;
inline constexpr uint32_t kVersion = 0x222024;
// Only the library's own engine answers this one: a device that does not
// know it leaves the causes at 0.
inline constexpr uint32_t kCauses = 0x222028;

// Input and output sizes of the synchronous requests.
inline constexpr uint32_t kConfigureInput = 60;
inline constexpr uint32_t kUnregisterInput = 24;
inline constexpr uint32_t kKeyedInput = 16; // start, stop, abort, statistics, bound check
inline constexpr uint32_t kVersionInput = 8;
inline constexpr uint32_t kStatusOutput = 12;     // configure, unregister, start, stop, abort
inline constexpr uint32_t kStatisticsOutput = 48; //
inline constexpr uint32_t kBoundOutput = 16;      // status, state
inline constexpr uint32_t kVersionOutput = 16;    // major, minor
// Status, then the loss causes as 32-bit words in the order of
// sTcStreamCauses: host dropped, recovered, given up, late, duplicate,
// reordered, wrong sender.
inline constexpr uint32_t kCausesOutput = 32;

// The first word of every output but the version's.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusRefused = 4096;
// The bound check's state word when the device serves the adapter.
inline constexpr uint32_t kStateBound = 5;

// Stream key, at the start of every keyed input: the adapter's MAC address
// (6 bytes) and the host stream port (16 bits, host order) at offset 6.
inline constexpr uint32_t kKeyBytes = 8;

// Configure input offsets.
inline constexpr uint32_t kCfgAdapterMac = 0;
inline constexpr uint32_t kCfgCameraMac = 6;    // network order
inline constexpr uint32_t kCfgHostIp = 12;      // network order
inline constexpr uint32_t kCfgCameraIp = 16;    // network order; all ones: no route
inline constexpr uint32_t kCfgStreamPort = 20;  // 16 bits
inline constexpr uint32_t kCfgControlPort = 22; // 16 bits: host port of the control channel
inline constexpr uint32_t kCfgPacketSize = 24;
inline constexpr uint32_t kCfgResend = 32; // 8 bits, 1 or 0
inline constexpr uint32_t kCfgSensorWidth = 36;
inline constexpr uint32_t kCfgSensorHeight = 40;

// Queue-frame input: the stream key, then pointer-wide buffer addresses.
inline constexpr uint32_t kQueueInput = 48;
inline constexpr uint32_t kQImage = 8;          // 64-bit address
inline constexpr uint32_t kQImageSize = 16;     // 32 bits
inline constexpr uint32_t kQAncillary = 24;     // 64-bit address
inline constexpr uint32_t kQAncillarySize = 32; // 32 bits
// Queue-frame output, written when the request completes.
inline constexpr uint32_t kQueueOutput = 60;
inline constexpr uint32_t kQStatus = 0;
inline constexpr uint32_t kQTimeHigh = 4;
inline constexpr uint32_t kQTimeLow = 8;
inline constexpr uint32_t kQImageBytes = 12;
inline constexpr uint32_t kQAncillaryBytes = 16;
inline constexpr uint32_t kQPixelFormat = 20; // GigE Vision pixel format; 0: no geometry
inline constexpr uint32_t kQOffsetX = 24;
inline constexpr uint32_t kQOffsetY = 28;
inline constexpr uint32_t kQWidth = 32;
inline constexpr uint32_t kQHeight = 36;
inline constexpr uint32_t kQBlockId = 40;

// Completion status of a queued frame.
inline constexpr uint32_t kFrameComplete = 0;
inline constexpr uint32_t kFrameMissing = 0x1006; // packets missing
inline constexpr uint32_t kFrameIncomplete = 0x1007;
inline constexpr uint32_t kFrameAborted = 0x1008;
inline constexpr uint32_t kFrameTooLarge = 0x1009;      // the image does not fit its buffer
inline constexpr uint32_t kFrameUnknownFormat = 0x100A; // a pixel format the library does not know

// Statistics output offsets.
inline constexpr uint32_t kStResent = 4;
inline constexpr uint32_t kStRequested = 8;
inline constexpr uint32_t kStReceived = 12;
inline constexpr uint32_t kStMissed = 16;
inline constexpr uint32_t kStErroneous = 20;
inline constexpr uint32_t kStDropped = 24;
inline constexpr uint32_t kStCompleted = 28;
inline constexpr uint32_t kStRecovered = 32;
inline constexpr uint32_t kStIntervalTicks = 36;

} // namespace filter

// One queue-frame request. The device sets `done` with the request's
// result (Success: `output` holds the completion) only after its last write
// into the request's buffers.
struct sTcFilterRequest {
    uint8_t input[filter::kQueueInput] = {};
    uint8_t output[filter::kQueueOutput] = {};
    cTcEvent done;
};

class pTcFilterDevice {
public:
    virtual ~pTcFilterDevice() = default;

    // A synchronous request. The result is the device's own failure (the
    // request could not be made), not the status word in the output.
    virtual tTcStatus Control(uint32_t code, const uint8_t* input, uint32_t inputSize,
                              uint8_t* output, uint32_t outputSize) = 0;
    // Issues a queue-frame request. Success: pending, `done` will be set;
    // a failure: refused, `done` is never set. Requests of one stream
    // complete in the order they were issued.
    virtual tTcStatus Submit(sTcFilterRequest& request) = 0;
};

using tTcFilterDeviceOpener = tTcStatus (*)(std::unique_ptr<pTcFilterDevice>& device);

// Opens the filter device: the one tests installed, else the packet-ring
// engine. NotFound when there is none (the engine is switched off or
// cannot be used); then streams use the collector.
tTcStatus TcOpenFilterDevice(std::unique_ptr<pTcFilterDevice>& device);
// Tests put a device of their own in place of the engine; null restores it.
void TcInstallFilterDevice(tTcFilterDeviceOpener opener);

// The library's packet-ring engine. NotFound when it cannot be used here
// (switched off, or no packet sockets for this process), with the reason
// traced.
tTcStatus TcOpenPacketRingDevice(std::unique_ptr<pTcFilterDevice>& device);
