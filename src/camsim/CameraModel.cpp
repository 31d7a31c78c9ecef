/*
 * Simulates the control side of one camera: a register space filled from a profile and an
 * identity, and a dispatcher that answers command datagrams by appending replies to the caller's
 * list. A decoded command first advances the clock, which may expire the controlling host, and
 * then goes to its handler. Register writes end in applyWrite, which checks values and triggers
 * side effects such as starting acquisition or recomputing limits. The registers are the shared
 * state: stream setup, geometry and discovery data are derived from them on request. Hooks, when
 * set, carry the effects out to the surrounding program.
 */
#include "CameraModel.h"

#include "Bytes.h"
#include "Maker.h"
#include "PixelFormats.h"
#include "Registers.h"

#include <algorithm>
#include <cstdio>

namespace camsim {

namespace {
constexpr std::uint32_t kControlBits = 0x3; // exclusive | control
// Set in a write to the packet size register to request a test packet; applyWrite strips it before
// the value is stored.
constexpr std::uint32_t kTestPacketBit = 0x80000000u;
constexpr std::uint32_t kMinPacket = 64;
constexpr std::uint32_t kMaxPacket = 16384;
constexpr std::uint32_t kDefaultPacket = 1500;

// What the link carries of image data: larger packets spend less on
// headers, so the bandwidth limit follows the packet size.
constexpr std::uint32_t streamBytesLimit(std::uint32_t packetSize)
{
    constexpr std::uint64_t kLinkBytes = 1'000'000'000;
    constexpr std::uint64_t kHeaderBytes = 36;
    // A packet size of 1500 gives 1,000,000,000 * 1500 / 1536 = 976,562,500. The product needs 64
    // bits, while the quotient stays below the link rate and so fits 32.
    return static_cast<std::uint32_t>(kLinkBytes * packetSize / (packetSize + kHeaderBytes));
}

// Bandwidth modes: what paces the stream.
constexpr std::uint32_t kPaceByRate = 0;
constexpr std::uint32_t kPaceByDelay = 1;
constexpr std::uint32_t kPaceByBoth = 2;

// IP configuration modes: 1 stored address, 2 DHCP, 4 link-local.
constexpr std::uint32_t kIpModesSupported = 0x7;

bool sameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask)
{
    return (a & mask) == (b & mask);
}

// One row for each trigger block a profile may have; populate turns the rows into registers at
// fixed offsets from base.
struct TriggerBlock {
    std::uint32_t base;
    // The bit of the profile's acquisition inquiry that decides whether the block exists at all.
    unsigned inquiryBit;
    // The top bit switches the trigger on and the low seven bits select its source, which is how
    // softwareTriggered reads the value back.
    std::uint32_t defaultMode;
};
// The last two blocks share bit 12, so they appear or are left out together.
constexpr TriggerBlock kTriggerBlocks[] = {
    {reg::kFrameStartBlock, 8, 0x80000005u}, // FixedRate
    {reg::kAcqStartBlock, 11, 6},            // Disabled
    {reg::kAcqEndBlock, 12, 6},
    {reg::kAcqRecBlock, 12, 6},
};

bool offered(std::uint32_t inquiry, unsigned firstBit, unsigned channel)
{
    // For firstBit 4 and channel 2 this tests bit 6. The sum must stay below 32.
    return ((inquiry >> (firstBit + channel)) & 1) != 0;
}

// The channels the profile offers: each output may be driven by any of its
// sixteen sources; each strobe by every source but the unused 0 and 6.
void populateIo(RegisterSpace& r, const Profile& p)
{
    r.define(reg::kIoInquiry, p.ioInquiry, kRead);
    r.define(reg::kSyncInLevels, p.syncInLevels, kRead);
    r.define(reg::kSyncOutLevels, 0);
    r.define(reg::kStrobeLimit, 1'000'000, kRead);
    // Bits 4 to 7 of the inquiry stand for the sync outputs and bits 8 to 11 for the strobes. A
    // channel that is not offered gets no registers, so access to it fails as an unknown address.
    for (unsigned n = 0; n < 4; ++n) {
        if (offered(p.ioInquiry, 4, n)) {
            // Output blocks lie 8 bytes apart: the offered sources, then the chosen one. Strobe
            // blocks lie 16 bytes apart.
            r.define(reg::kSyncOutBlock + 8 * n, 0xFFFF, kRead);
            r.define(reg::kSyncOutBlock + 8 * n + 4, 0);
        }
        if (offered(p.ioInquiry, 8, n)) {
            const std::uint32_t block = reg::kStrobeBlock + 16 * n;
            r.define(block, 0xFBE, kRead);
            r.define(block + 4, 4); // exposing
            r.define(block + 8, 0);
            r.define(block + 12, 1000);
        }
    }
}
} // namespace

CameraModel::CameraModel(const Profile& profile, const Identity& identity)
    : profile_(profile), identity_(identity)
{
    populate();
}

// Defines the register map for the profile. Registers marked kRead refuse writes from hosts, but
// the model still changes them through set, as updateLimits does with the maximum width and
// height.
void CameraModel::populate()
{
    const Profile& p = profile_;
    RegisterSpace& r = regs_;
    const MacAddress& mac = identity_.mac;

    r.define(reg::kVersion, 0x00010000, kRead);
    r.define(reg::kDeviceMode, 0x80000001u, kRead);
    r.define(reg::kMacHigh, mac.high(), kRead);
    r.define(reg::kMacLow, mac.low(), kRead);
    r.define(reg::kIpOptions, kIpModesSupported, kRead);
    r.define(reg::kIpCurrent, 0x1, kRead);
    r.define(reg::kCurrentIp, identity_.ip, kRead);
    r.define(reg::kCurrentMask, identity_.netmask, kRead);
    r.define(reg::kCurrentGateway, identity_.gateway, kRead);
    r.defineText(reg::kManufacturer, 32, "Tessra Simulated Cameras");
    r.defineText(reg::kModelName, 32, p.model);
    r.defineText(reg::kDeviceVersion, 32, "camsim 1.0");
    r.defineText(reg::kMakerInfo, 48, "profile " + p.name);
    // Sixteen characters and a terminator, matching the 16-byte text register. Part number 1234
    // with serial number 567 gives "02-1234A-00567"; snprintf cuts anything longer.
    char serial[17];
    std::snprintf(serial, sizeof serial, "%02d-%04u%c-%05u", 2, p.partNumber, 'A',
                  identity_.serialNumber);
    r.defineText(reg::kSerialText, 16, serial);
    r.defineText(reg::kUserName, 16, identity_.userName, kReadWrite);
    r.define(reg::kInterfaces, 1, kRead);
    r.define(reg::kStoredIp, identity_.ip);
    r.define(reg::kStoredMask, identity_.netmask);
    r.define(reg::kStoredGateway, identity_.gateway);
    r.define(reg::kMessageChannels, 1, kRead);
    r.define(reg::kStreamChannels, 1, kRead);
    // concatenation (0x01), resend (0x04) and the message channel (0x08, 0x10)
    r.define(reg::kGvcpCapability,
             reg::kCapabilityConcatenation | 0x04 | (p.eventsInquiry != 0 ? 0x18 : 0), kRead);
    r.define(reg::kHeartbeatTimeout, p.heartbeatTimeout);
    // The 64-bit frequency is split over two registers, high word first.
    r.define(reg::kTickFrequencyHigh, static_cast<std::uint32_t>(p.tickFrequency >> 32), kRead);
    r.define(reg::kTickFrequencyLow, static_cast<std::uint32_t>(p.tickFrequency), kRead);
    r.define(reg::kPrivilege, 0);
    r.define(reg::kMessagePort, 0);
    r.define(reg::kMessageDestination, 0);
    r.define(reg::kMessageTimeout, 300);
    r.define(reg::kMessageRetries, 2);
    r.define(reg::kStreamPort, 0);
    r.define(reg::kStreamPacketSize, kDefaultPacket);
    r.define(reg::kStreamPacketDelay, 0);
    r.define(reg::kStreamDestination, 0);

    // Defines 64 words as 0, so those not filled in below still read as 0 and handleMaker can send
    // the block whole.
    for (std::uint32_t a = reg::kInfoBlock; a < reg::kInfoBlock + 256; a += 4)
        r.define(a, 0, kRead);
    r.set(reg::kInfoLayout, p.infoLayout);
    // Keeps the low 24 bits of the hardware address.
    r.set(reg::kInfoUniqueId, mac.low() & 0xFFFFFF);
    r.set(reg::kInfoSerialPrefix, 2);
    // Layout 1 keeps the part number at 0xF010, older ones further down.
    r.set(p.infoLayout == 1 ? reg::kInfoPartNumber : reg::kInfoPartNumberOld, p.partNumber);
    r.set(p.infoLayout == 1 ? reg::kInfoPartVersion : reg::kInfoPartVersionOld, 'A');
    r.set(reg::kInfoPartRevision, 'B');
    r.set(reg::kInfoSerialNumber, identity_.serialNumber);
    r.define(reg::kFirmwareMajor, 1, kRead);
    r.define(reg::kFirmwareMinor, 0, kRead);
    r.define(reg::kFirmwareBuild, 42, kRead);
    // The geometry registers that updateLimits and updateFrameBytes work on are defined below this
    // point, so a loader profile must leave before those calls.
    if (p.loader)
        return; // the loader answers only its own few registers

    r.define(reg::kFeatureInquiry,
             (p.configFiles != 0 ? 1u << 6 : 0) | (p.eventsInquiry != 0 ? 1u << 11 : 0), kRead);
    // Binning x, y and stream bytes per second; stream hold, bandwidth mode
    // and stream format where the profile has them.
    r.define(reg::kImageModeInquiry, 0x7 | (p.streamSettings ? 0x38u : 0u), kRead);
    r.define(reg::kImageModeInvalid, 0, kRead);
    // The bit depth sits above the low byte: depth 12 with sensor type 1 gives 0xC01.
    r.define(reg::kSensorInfo, (p.bitDepth << 8) | p.sensorType, kRead);
    r.define(reg::kSensorWidth, p.sensorWidth, kRead);
    r.define(reg::kSensorHeight, p.sensorHeight, kRead);
    r.define(reg::kBinningXInquiry, p.binningInquiry, kRead);
    r.define(reg::kBinningXMax, p.binningMax, kRead);
    r.define(reg::kBinningX, 0);
    r.define(reg::kBinningYInquiry, p.binningInquiry, kRead);
    r.define(reg::kBinningYMax, p.binningMax, kRead);
    r.define(reg::kBinningY, 0);
    // Uses the same default as the packet size register above, so size and limit agree from the
    // start; later size changes recompute it in applyWrite.
    r.define(reg::kStreamBytesMax, streamBytesLimit(kDefaultPacket), kRead);
    r.define(reg::kStreamBytesPerSecond, 124'000'000);
    if (p.streamSettings) {
        r.define(reg::kBandwidthMode, 0);
        r.define(reg::kStreamHold, 0);
        r.define(reg::kStreamHoldCapacity, 32, kRead);
        r.define(reg::kStreamFormat, 0);
    }
    r.define(reg::kImageFormatInquiry, 1u << 3, kRead); // mirror
    r.define(reg::kImageFormatInvalid, 0, kRead);
    r.define(reg::kPixelInquiryA, p.pixelInquiryA, kRead);
    r.define(reg::kPixelInquiryB, p.pixelInquiryB, kRead);
    r.define(reg::kMaxWidth, p.sensorWidth, kRead);
    r.define(reg::kMaxHeight, p.sensorHeight, kRead);
    r.define(reg::kPixelFormat, p.pixelFormat);
    r.define(reg::kWidth, p.sensorWidth);
    r.define(reg::kHeight, p.sensorHeight);
    r.define(reg::kRegionX, 0);
    r.define(reg::kRegionY, 0);
    r.define(reg::kMirror, 0);
    r.define(reg::kFrameBytes, 0, kRead);

    r.define(reg::kAcqInquiry, p.acqInquiry, kRead);
    r.define(reg::kAcqInvalid, 0, kRead);
    if (p.commandRegister) {
        r.define(reg::kAcqCommand, 0);
        r.define(reg::kAcqCommandInquiry, 0x7, kRead); // start, stop, abort
    }
    // Bits 1 to 3 are set, so mode 0 is not an offered mode; writeModeRegister relies on that.
    r.define(reg::kAcqModeInquiry, 0xE, kRead); // continuous, single, multi
    r.define(reg::kAcqMode, 1);
    r.define(reg::kAcqFrameCount, 1);
    r.define(reg::kRecorderPreEvent, 0);
    r.define(reg::kPeriodMin, 100, kRead);        // 10000 frames per second
    r.define(reg::kPeriodMax, 10'000'000, kRead); // 0.1 frames per second
    r.define(reg::kPeriod, p.periodUs);
    r.define(reg::kTriggerRequest, 0);
    r.define(reg::kTriggerDelayLimit, 1'000'000, kRead);
    // The profile has either one set of trigger registers or separate blocks. softwareTriggered
    // and takeTrigger branch on the same flag, so a change to one layout has to be matched there.
    if (p.singleTrigger) {
        r.define(reg::kTriggerModeInquiry, 0x7F, kRead);
        r.define(reg::kTriggerMode, 5); // fixed rate
        r.define(reg::kTriggerEvent, 0);
        r.define(reg::kTriggerDelayMax, 1'000'000, kRead);
        r.define(reg::kTriggerDelay, 0);
        r.define(reg::kSoftwareTrigger, 0);
    } else {
        for (const auto& b : kTriggerBlocks) {
            if (((p.acqInquiry >> b.inquiryBit) & 1) == 0)
                continue;
            r.define(b.base, 0x3, kRead);         // event and delay offered
            r.define(b.base + 0x08, 0x7F, kRead); // sources
            r.define(b.base + 0x10, b.defaultMode);
            r.define(b.base + 0x14, 0x1F, kRead);
            r.define(b.base + 0x18, 0);
            r.define(b.base + 0x1C, 0);
        }
    }

    ImageControls::populate(r, p);
    populateIo(r, p);

    if (p.eventsInquiry != 0) {
        r.define(reg::kEventsInquiry, p.eventsInquiry, kRead);
        r.define(reg::kEventsEnable, p.eventsEnable);
    }
    // Limits come first: they may shrink width and height, from which the frame size is computed.
    updateLimits();
    updateFrameBytes();
    configFiles_.populate(r, p.configFiles); // last: it keeps the factory settings
}

// --- dispatch -------------------------------------------------------------

void CameraModel::handle(const std::uint8_t* data, std::size_t size, const Peer& from,
                         std::uint64_t nowMs, std::vector<Datagram>& out)
{
    CommandView cmd;
    // A datagram that does not decode is dropped without an answer and does not advance the clock.
    if (!decodeCommand(data, size, cmd))
        return;
    // Time advances before the sender's lease is renewed, so a command that comes too late cannot
    // revive expired control. With a timeout of 3000 and the last command at 1000, one at 4000
    // still renews, while one at 4001 finds the control released.
    tick(nowMs);
    if (hasController() && from == controller_)
        lastControllerMs_ = nowMs;

    switch (cmd.command) {
    case gvcp::kDiscoveryCmd:
        // A loader stays silent on discovery.
        if (!profile_.loader)
            handleDiscovery(cmd, from, out);
        return;
    case gvcp::kPacketResendCmd: {
        // A resend request gets no acknowledgement; a well-formed one is passed to the hook and
        // anything else is dropped.
        ResendRequest request;
        if (!profile_.loader && decodeResend(cmd.payload, cmd.length, request) && hooks_ != nullptr)
            hooks_->onResend(request);
        return;
    }
    case gvcp::kReadRegCmd:
        handleReadReg(cmd, from, out);
        return;
    case gvcp::kWriteRegCmd:
        handleWriteReg(cmd, from, out);
        return;
    case gvcp::kReadMemCmd:
        // Counts distinct memory reads: a repeat with the same sender and request id is answered
        // again but not counted again. The test for 0 makes the first read count whatever the
        // remembered sender and id hold.
        if (memoryReads_ == 0 || !(from == lastMemoryReader_) ||
            cmd.requestId != lastMemoryRequest_)
            ++memoryReads_;
        lastMemoryReader_ = from;
        lastMemoryRequest_ = cmd.requestId;
        handleReadMem(cmd, from, out);
        return;
    case gvcp::kWriteMemCmd:
        handleWriteMem(cmd, from, out);
        return;
    case gvcp::kIpConfigReadCmd:
    case gvcp::kIpConfigWriteCmd:
        handleIpConfig(cmd, from, out);
        return;
    case gvcp::kMakerDataCmd:
    case gvcp::kMakerCmd:
        handleMaker(cmd, from, out);
        return;
    default:
        // In GVCP an acknowledge code is its command code plus one, so even an unknown command can
        // be answered.
        reply(cmd, from, gvcp::kNotImplemented, static_cast<std::uint16_t>(cmd.command + 1),
              nullptr, 0, out);
        return;
    }
}

// Advances the model's clock and ends control whose heartbeat has run out. The image controls are
// ticked first, whether or not a host is in control.
void CameraModel::tick(std::uint64_t nowMs)
{
    nowMs_ = nowMs;
    controls_.tick(regs_, nowMs);
    // Control taken by takeControlForeign is exempt: that host sends no commands, so the timeout
    // would end it.
    if (!hasController() || foreignControl_)
        return;
    const std::uint64_t timeout = regs_.get(reg::kHeartbeatTimeout);
    // The comparison is strict, so silence of exactly the timeout still keeps control.
    if (nowMs > lastControllerMs_ + timeout)
        releaseControl();
}

void CameraModel::reply(const CommandView& cmd, const Peer& from, std::uint16_t status,
                        std::uint16_t answer, const std::uint8_t* payload, std::size_t length,
                        std::vector<Datagram>& out) const
{
    const bool loaderUnicast = (cmd.flags & gvcp::kFlagUnicastLoader) != 0;
    // A command that did not ask for an acknowledgement gets none, unless it carries the loader's
    // unicast flag. Callers therefore cannot count on a datagram having been appended.
    if ((cmd.flags & gvcp::kFlagAckRequired) == 0 && !loaderUnicast)
        return;
    Datagram d;
    d.bytes.resize(gvcp::kHeaderSize + length);
    // The first resize makes room for the longest result; this one trims the buffer to the length
    // encodeAck reports.
    d.bytes.resize(
        encodeAck(d.bytes.data(), d.bytes.size(), status, answer, cmd.requestId, payload, length));
    d.to = from;
    // A host we cannot reach by unicast still hears a broadcast; a loader
    // answers by broadcast unless asked for unicast.
    d.broadcast =
        profile_.loader ? !loaderUnicast : !sameSubnet(from.ip, identity_.ip, identity_.netmask);
    out.push_back(std::move(d));
}

// --- commands ---------------------------------------------------------------

void CameraModel::handleDiscovery(const CommandView& cmd, const Peer& from,
                                  std::vector<Datagram>& out)
{
    std::uint8_t payload[gvcp::kDiscoveryPayload];
    encodeDiscovery(discoveryInfo(), payload);
    // reply may append nothing, and out may already hold other datagrams, so the last one is
    // touched only if the list grew.
    const std::size_t before = out.size();
    reply(cmd, from, gvcp::kSuccess, gvcp::kDiscoveryAck, payload, sizeof payload, out);
    if (out.size() > before && out.back().broadcast && (cmd.flags & gvcp::kFlagAllowBroadcast) == 0)
        out.back().broadcast = false; // not allowed: try unicast, which will not get through
}

void CameraModel::handleReadReg(const CommandView& cmd, const Peer& from,
                                std::vector<Datagram>& out)
{
    // The payload is a list of 4-byte addresses. The upper bound also keeps the answer within the
    // values buffer, since each address yields 4 bytes.
    if (cmd.length == 0 || cmd.length % 4 != 0 || cmd.length > gvcp::kMaxPayload) {
        reply(cmd, from, gvcp::kInvalidParameter, gvcp::kReadRegAck, nullptr, 0, out);
        return;
    }
    std::uint8_t values[gvcp::kMaxPayload];
    std::size_t n = 0;
    std::uint16_t status = gvcp::kSuccess;
    // With concatenation off, only the first address is served and the rest are ignored.
    const std::size_t length = concatenation_ ? cmd.length : 4;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t value = 0;
        status = readRegister(getBe32(cmd.payload + i), value);
        // Values read before the failing address still go out, along with the error status: if the
        // second of three addresses is bad, the answer holds 4 bytes.
        if (status != gvcp::kSuccess)
            break;
        putBe32(values + n, value);
        n += 4;
    }
    reply(cmd, from, status, gvcp::kReadRegAck, values, n, out);
}

void CameraModel::handleWriteReg(const CommandView& cmd, const Peer& from,
                                 std::vector<Datagram>& out)
{
    std::uint8_t answer[4] = {0, 0, 0, 0};
    // The payload is a list of address and value pairs, 8 bytes each.
    if (cmd.length == 0 || cmd.length % 8 != 0 || cmd.length > gvcp::kMaxPayload) {
        reply(cmd, from, gvcp::kInvalidParameter, gvcp::kWriteRegAck, answer, 4, out);
        return;
    }
    std::uint16_t status = gvcp::kSuccess;
    std::uint16_t index = 0;
    const std::size_t length = concatenation_ ? cmd.length : 8;
    for (std::size_t i = 0; i < length; i += 8) {
        status = writeRegister(getBe32(cmd.payload + i), getBe32(cmd.payload + i + 4), from);
        // Stops at the first refusal, with the earlier writes left in place.
        if (status != gvcp::kSuccess)
            break;
        ++index;
    }
    // The low half of the answer holds the number of writes done, which is also the zero-based
    // index of the one that failed. If the second of three pairs is refused, it is 1.
    putBe16(answer + 2, index);
    reply(cmd, from, status, gvcp::kWriteRegAck, answer, 4, out);
}

void CameraModel::handleReadMem(const CommandView& cmd, const Peer& from,
                                std::vector<Datagram>& out)
{
    // Requires the address, two bytes that are skipped, and a 16-bit count.
    if (cmd.length < 8) {
        reply(cmd, from, gvcp::kInvalidParameter, gvcp::kReadMemAck, nullptr, 0, out);
        return;
    }
    const std::uint32_t address = getBe32(cmd.payload);
    const std::uint16_t count = getBe16(cmd.payload + 6);
    std::uint8_t data[4 + gvcp::kMaxMemBytes];
    putBe32(data, address);
    std::uint16_t status = gvcp::kSuccess;
    // The count is bounded before the loop runs, since the loop fills a buffer of that size.
    if (count == 0 || count > gvcp::kMaxMemBytes)
        status = gvcp::kInvalidParameter;
    else if (address % 4 != 0 || count % 4 != 0)
        status = gvcp::kBadAlignment;
    // The status in the loop condition ends the loop at the first unreadable word.
    for (std::uint32_t i = 0; status == gvcp::kSuccess && i < count; i += 4) {
        std::uint32_t value = 0;
        status = readRegister(address + i, value);
        putBe32(data + 4 + i, value);
    }
    if (status != gvcp::kSuccess) {
        // Unlike a register read, a failed memory read returns no partial data, only the address.
        reply(cmd, from, status, gvcp::kReadMemAck, data, 4, out);
        return;
    }
    reply(cmd, from, status, gvcp::kReadMemAck, data, 4u + count, out);
}

void CameraModel::handleWriteMem(const CommandView& cmd, const Peer& from,
                                 std::vector<Datagram>& out)
{
    std::uint8_t answer[4] = {0, 0, 0, 0};
    // Testing for 8 first keeps the subtraction from wrapping and guarantees at least one word of
    // data after the address.
    if (cmd.length < 8 || cmd.length - 4 > gvcp::kMaxMemBytes) {
        reply(cmd, from, gvcp::kInvalidParameter, gvcp::kWriteMemAck, answer, 4, out);
        return;
    }
    const std::uint32_t address = getBe32(cmd.payload);
    const std::size_t count = cmd.length - 4;
    std::uint16_t status = gvcp::kSuccess;
    std::size_t done = 0;
    if (address % 4 != 0 || count % 4 != 0)
        status = gvcp::kBadAlignment;
    // All or nothing: check every word before changing any.
    for (std::size_t i = 0; status == gvcp::kSuccess && i < count; i += 4) {
        const auto a = static_cast<std::uint32_t>(address + i);
        // The order of the tests decides the status: an unknown address is reported before write
        // protection, and that before missing control.
        if (!regs_.exists(a))
            status = gvcp::kInvalidAddress;
        else if (!regs_.writable(a))
            status = gvcp::kWriteProtect;
        else if (controller_ != from)
            status = gvcp::kAccessDenied;
    }
    for (std::size_t i = 0; status == gvcp::kSuccess && i < count; i += 4) {
        // The first pass looked at addresses and rights only. Values are judged here by
        // applyWrite, and done counts the bytes it accepted.
        status =
            applyWrite(static_cast<std::uint32_t>(address + i), getBe32(cmd.payload + 4 + i), from);
        if (status == gvcp::kSuccess)
            done += 4;
    }
    putBe16(answer + 2, static_cast<std::uint16_t>(done));
    reply(cmd, from, status, gvcp::kWriteMemAck, answer, 4, out);
}

void CameraModel::handleIpConfig(const CommandView& cmd, const Peer& from,
                                 std::vector<Datagram>& out)
{
    IpBlock request;
    if (profile_.loader || !decodeIpBlock(cmd.payload, cmd.length, request) ||
        !(request.mac == identity_.mac))
        return; // addressed to another camera
    if (cmd.command == gvcp::kIpConfigWriteCmd) {
        regs_.set(reg::kIpCurrent, request.flags);
        regs_.set(reg::kStoredIp, request.storedAddress);
        regs_.set(reg::kStoredMask, request.storedNetmask);
        regs_.set(reg::kStoredGateway, request.storedGateway);
    }
    // Filled after the registers were set, so the answer to a write reports the stored settings it
    // has just changed.
    IpBlock block;
    block.mac = identity_.mac;
    block.supported = regs_.get(reg::kIpOptions);
    block.flags = regs_.get(reg::kIpCurrent);
    block.address = identity_.ip;
    block.netmask = identity_.netmask;
    block.gateway = identity_.gateway;
    block.storedAddress = regs_.get(reg::kStoredIp);
    block.storedNetmask = regs_.get(reg::kStoredMask);
    block.storedGateway = regs_.get(reg::kStoredGateway);
    // A requested address of 0 leaves the current one in force and changes only the stored
    // settings. Otherwise the answer already names the new address, while identity_ keeps the old
    // one until reply has used it for its subnet test.
    if (cmd.command == gvcp::kIpConfigWriteCmd && request.address != 0) {
        block.address = request.address;
        block.netmask = request.netmask;
        block.gateway = request.gateway;
    }
    std::uint8_t payload[gvcp::kIpBlockSize];
    encodeIpBlock(block, payload);
    const auto answer =
        cmd.command == gvcp::kIpConfigReadCmd ? gvcp::kIpConfigReadAck : gvcp::kIpConfigWriteAck;
    reply(cmd, from, gvcp::kSuccess, answer, payload, sizeof payload, out);
    // The answer leaves from the old address; the new one applies after it.
    if (cmd.command == gvcp::kIpConfigWriteCmd && request.address != 0) {
        setAddress(request.address, request.netmask, request.gateway);
        if (hooks_ != nullptr)
            hooks_->onAddressChange(request.address, request.netmask, request.gateway);
    }
}

void CameraModel::handleMaker(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out)
{
    MakerBlock block;
    // A block with another tag or hardware address is ignored without an answer.
    if (!decodeMakerBlock(cmd.payload, cmd.length, block) || block.tag != kVendorTag ||
        !(block.mac == identity_.mac))
        return;
    const bool isData = cmd.command == gvcp::kMakerDataCmd;
    const auto answerCode = isData ? gvcp::kMakerDataAck : gvcp::kMakerAck;
    // Only a loader carries these commands out; a normal profile answers that they are not
    // implemented.
    if (!profile_.loader) {
        reply(cmd, from, gvcp::kNotImplemented, answerCode, nullptr, 0, out);
        return;
    }
    // Sized for the block and the largest data that follows it, the 256-byte info block.
    std::uint8_t payload[gvcp::kMakerBlockSize + 256] = {};
    MakerBlock answer{kVendorTag, identity_.mac, block.parameter};
    encodeMakerBlock(answer, payload);
    std::size_t dataBytes = 0;
    std::uint16_t status = gvcp::kSuccess;
    // Data commands 32 and 33 set the loader state to 2 and 1. Parameter 17 of the other command
    // reads it back, and parameter 16 returns the info block.
    if (isData && block.parameter == 32) {
        loaderState_ = 2;
    } else if (isData && block.parameter == 33) {
        loaderState_ = 1;
    } else if (!isData && block.parameter == 16) {
        for (std::uint32_t i = 0; i < 256; i += 4)
            putBe32(payload + gvcp::kMakerBlockSize + i, regs_.get(reg::kInfoBlock + i));
        dataBytes = 256;
    } else if (!isData && block.parameter == 17) {
        putBe32(payload + gvcp::kMakerBlockSize, loaderState_);
        dataBytes = 4;
    } else {
        // The answer still carries the block with the parameter echoed, but no data after it.
        status = gvcp::kInvalidParameter;
    }
    reply(cmd, from, status, answerCode, payload, gvcp::kMakerBlockSize + dataBytes, out);
}

Datagram CameraModel::loaderAnnouncement(bool unicastAnswers)
{
    std::uint8_t payload[gvcp::kMakerBlockSize];
    encodeMakerBlock(MakerBlock{kVendorTag, identity_.mac, 0}, payload);
    Datagram d;
    d.bytes.resize(gvcp::kHeaderSize + sizeof payload);
    const std::uint8_t flags = unicastAnswers ? 0 : gvcp::kFlagAllowBroadcast;
    // The id runs from 0xFFFF back to 1, leaving out 0.
    announceId_ = static_cast<std::uint16_t>(announceId_ == 0xFFFF ? 1 : announceId_ + 1);
    encodeCommand(d.bytes.data(), d.bytes.size(), flags, gvcp::kLoaderAnnounce, announceId_,
                  payload, sizeof payload);
    d.to = Peer{0xFFFFFFFFu, kGvcpPort};
    d.broadcast = true;
    return d;
}

// --- registers --------------------------------------------------------------

std::uint16_t CameraModel::readRegister(std::uint32_t address, std::uint32_t& value) const
{
    // On failure value is left alone, so callers set it to 0 beforehand.
    if (address % 4 != 0)
        return gvcp::kBadAlignment;
    // An address listed in unserved_ is reported as unknown even though the register exists.
    if (!regs_.readable(address) || unserved_.count(address) != 0)
        return gvcp::kInvalidAddress;
    value = regs_.get(address);
    return gvcp::kSuccess;
}

std::uint16_t CameraModel::writeRegister(std::uint32_t address, std::uint32_t value,
                                         const Peer& from)
{
    if (address % 4 != 0)
        return gvcp::kBadAlignment;
    if (!regs_.exists(address) || unserved_.count(address) != 0)
        return gvcp::kInvalidAddress;
    if (!regs_.writable(address))
        return gvcp::kWriteProtect;
    // This has to come before the controller test: writing this register is how a host gains
    // control in the first place.
    if (address == reg::kPrivilege)
        return writePrivilege(value, from);
    // Only the controlling host writes; without one, nobody does.
    if (!hasController() || !(controller_ == from))
        return gvcp::kAccessDenied;
    return applyWrite(address, value, from);
}

std::uint16_t CameraModel::writePrivilege(std::uint32_t value, const Peer& from)
{
    // While one host is in control, no other can take it or give it up; the holder itself may
    // write again.
    if (hasController() && !(controller_ == from))
        return gvcp::kAccessDenied;
    // Clearing both control bits gives control up, with the same clean-up as an expired heartbeat.
    if ((value & kControlBits) == 0) {
        releaseControl();
        return gvcp::kSuccess;
    }
    controller_ = from;
    foreignControl_ = false;
    // handle renews the time only for a host already in control, so a new one starts here;
    // otherwise the next tick would measure its silence from an old time.
    lastControllerMs_ = nowMs_;
    regs_.set(reg::kPrivilege, value & kControlBits);
    return gvcp::kSuccess;
}

std::uint16_t CameraModel::applyWrite(std::uint32_t address, std::uint32_t value, const Peer& from)
{
    // Cases that break have their value stored after the switch, possibly altered on the way.
    // Cases that return either refuse the value or leave the storing to a helper.
    switch (address) {
    // Reached from memory writes only; writeRegister handles this address before calling here.
    case reg::kPrivilege:
        return writePrivilege(value, from);
    case reg::kHeartbeatTimeout:
        if (value < 100)
            return gvcp::kInvalidParameter;
        break;
    case reg::kStreamPacketSize: {
        // The low 16 bits are the size. The other bits, apart from the test bit, are stored along
        // with it.
        const std::uint32_t size = value & 0xFFFF;
        // Any test packet size is tried: the network decides what gets through.
        if (size < kMinPacket || (size > kMaxPacket && (value & kTestPacketBit) == 0))
            return gvcp::kInvalidParameter;
        if ((value & kTestPacketBit) != 0) {
            if (hooks_ != nullptr)
                hooks_->onTestPacket(size);
            value &= ~kTestPacketBit;
        } else if (acquiring_ && size != (regs_.get(address) & 0xFFFF)) {
            return gvcp::kBusy;
        } else {
            regs_.set(reg::kStreamBytesMax, streamBytesLimit(size));
        }
        break;
    }
    case reg::kPixelFormat:
    case reg::kWidth:
    case reg::kHeight:
    case reg::kRegionX:
    case reg::kRegionY:
    case reg::kBinningX:
    case reg::kBinningY:
        return writeGeometry(address, value);
    case reg::kAcqCommand:
        return writeAcquisition(value);
    case reg::kAcqMode:
        return writeModeRegister(value);
    case reg::kPeriod:
        if (value < regs_.get(reg::kPeriodMin) || value > regs_.get(reg::kPeriodMax))
            return gvcp::kInvalidParameter;
        break;
    case reg::kSoftwareTrigger:
    case reg::kTriggerRequest:
        // The hook runs before the bit is stored below. The stored bit then stays set until
        // takeTrigger clears it.
        if ((value & 1) != 0 && hooks_ != nullptr)
            hooks_->onTrigger();
        break;
    case reg::kConfigIndex: {
        bool loaded = false;
        const std::uint16_t status = configFiles_.writeIndex(regs_, value, acquiring_, loaded);
        // A loaded file may replace geometry and binning, so the values derived from them are
        // computed again.
        if (loaded) {
            updateLimits();
            updateFrameBytes();
        }
        return status;
    }
    case reg::kConfigPowerUp:
        return configFiles_.writePowerUp(regs_, value);
    case reg::kEventsEnable:
        // Events the camera does not offer are masked out, not refused: enabling 0x7 with 0x5
        // offered stores 0x5.
        value &= regs_.get(reg::kEventsInquiry);
        break;
    default:
        // An empty result, or one that holds kSuccess, lets the value be stored; any other status
        // refuses the write.
        if (const auto status = ImageControls::check(regs_, address, value);
            status && *status != gvcp::kSuccess)
            return *status;
        break;
    }
    regs_.set(address, value);
    return gvcp::kSuccess;
}

// Checks a geometry value against the current limits, stores it and then recomputes what depends
// on it. A refused value changes nothing.
std::uint16_t CameraModel::writeGeometry(std::uint32_t address, std::uint32_t value)
{
    // The frame layout is fixed while frames are being sent.
    if (acquiring_)
        return gvcp::kBusy;
    const std::uint32_t maxW = regs_.get(reg::kMaxWidth), maxH = regs_.get(reg::kMaxHeight);
    bool ok = true;
    switch (address) {
    case reg::kPixelFormat:
        ok = formatOffered(value, regs_.get(reg::kPixelInquiryA), regs_.get(reg::kPixelInquiryB),
                           profile_.bitDepth);
        break;
    case reg::kWidth:
        ok = value >= 1 && value <= maxW;
        break;
    case reg::kHeight:
        ok = value >= 1 && value <= maxH;
        break;
    case reg::kRegionX:
        // Offsets count from 0, so the largest one is the maximum less one; width and height count
        // from 1.
        ok = value < maxW;
        break;
    case reg::kRegionY:
        ok = value < maxH;
        break;
    case reg::kBinningX:
    case reg::kBinningY:
        // With an inquiry the value is a bit number: an inquiry of 0xB accepts 0, 1 and 3. The
        // test against 32 keeps the shift defined. Without one, any value up to the maximum is
        // accepted.
        ok = profile_.binningInquiry != 0
                 ? value < 32 && ((profile_.binningInquiry >> value) & 1) != 0
                 : value <= profile_.binningMax;
        break;
    default:
        break;
    }
    if (!ok)
        return gvcp::kInvalidParameter;
    regs_.set(address, value);
    // New binning changes the maximum size and can shrink the region, so the frame size is
    // computed after it.
    updateLimits();
    updateFrameBytes();
    return gvcp::kSuccess;
}

std::uint16_t CameraModel::writeAcquisition(std::uint32_t value)
{
    if (value == 1) {
        startAcquisition();
    } else if (value == 0 || value == 2) {
        stopAcquisition();
    } else {
        return gvcp::kInvalidParameter;
    }
    regs_.set(reg::kAcqCommand, value);
    return gvcp::kSuccess;
}

void CameraModel::startAcquisition()
{
    const std::uint32_t mode = regs_.get(reg::kAcqMode);
    // Mode 2 sends one frame and mode 3 the configured count, raised to 1 if it is 0. A result of
    // 0 means no limit, which is why a count of 0 must not get through.
    framesLeft_ = mode == 2   ? 1
                  : mode == 3 ? std::max<std::uint32_t>(1, regs_.get(reg::kAcqFrameCount))
                              : 0;
    // Starting again while acquiring renews the frame count but does not call the hook a second
    // time.
    if (!acquiring_) {
        acquiring_ = true;
        if (hooks_ != nullptr)
            hooks_->onAcquisition(true);
    }
}

// Without a command register the mode register starts and stops: 0 stops,
// an offered mode starts acquiring in it.
std::uint16_t CameraModel::writeModeRegister(std::uint32_t value)
{
    // With a command register, 0 falls through to the test below and is refused, as bit 0 of the
    // mode inquiry is clear.
    if (value == 0 && !profile_.commandRegister) {
        regs_.set(reg::kAcqMode, 0);
        stopAcquisition();
        return gvcp::kSuccess;
    }
    // Values above 31 are refused before the shift, which would be undefined for them. With an
    // inquiry of 0xE, mode 3 passes and mode 4 does not.
    if (value > 31 || ((regs_.get(reg::kAcqModeInquiry) >> value) & 1) == 0)
        return gvcp::kInvalidParameter;
    regs_.set(reg::kAcqMode, value);
    // The mode is stored first because startAcquisition reads it to set the frame count.
    if (!profile_.commandRegister)
        startAcquisition();
    return gvcp::kSuccess;
}

void CameraModel::stopAcquisition()
{
    // Makes repeated stops harmless: the hook is called only when acquisition really ends.
    if (!acquiring_)
        return;
    acquiring_ = false;
    framesLeft_ = 0;
    if (hooks_ != nullptr)
        hooks_->onAcquisition(false);
}

// Binning divides the sensor; geometry that no longer fits is pulled in.
void CameraModel::updateLimits()
{
    const Geometry g = geometry();
    // A sensor 1936 wide with binning 4 gives 484. The floor of 1 keeps the range given to clamp
    // valid and the subtraction for the offsets from wrapping.
    const std::uint32_t maxW = std::max(1u, profile_.sensorWidth / g.binX);
    const std::uint32_t maxH = std::max(1u, profile_.sensorHeight / g.binY);
    regs_.set(reg::kMaxWidth, maxW);
    regs_.set(reg::kMaxHeight, maxH);
    // Shrinking is one way: when binning is reduced again the limit grows, but the width stays at
    // the smaller value.
    regs_.set(reg::kWidth, std::clamp(regs_.get(reg::kWidth), 1u, maxW));
    regs_.set(reg::kHeight, std::clamp(regs_.get(reg::kHeight), 1u, maxH));
    regs_.set(reg::kRegionX, std::min(regs_.get(reg::kRegionX), maxW - 1));
    regs_.set(reg::kRegionY, std::min(regs_.get(reg::kRegionY), maxH - 1));
}

void CameraModel::updateFrameBytes()
{
    const Geometry g = geometry();
    const PixelFormatInfo* info = findPixelFormat(g.pixelFormat);
    // An unknown pixel format counts as 0 bytes. The size is computed in 64 bits and capped at the
    // largest value the register can hold.
    const std::uint64_t bytes = info == nullptr ? 0 : frameBytes(*info, g.width, g.height);
    regs_.set(reg::kFrameBytes,
              static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)));
}

// --- state for the stream and message channels ------------------------------

Geometry CameraModel::geometry() const
{
    // Read afresh from the registers on each call, so the result is a snapshot that later writes
    // do not change.
    Geometry g;
    g.pixelFormat = regs_.get(reg::kPixelFormat);
    g.width = regs_.get(reg::kWidth);
    g.height = regs_.get(reg::kHeight);
    g.offsetX = regs_.get(reg::kRegionX);
    g.offsetY = regs_.get(reg::kRegionY);
    const std::uint32_t bx = regs_.get(reg::kBinningX), by = regs_.get(reg::kBinningY);
    // Both forms hold the factor minus one: the enumerated form's bit n is
    // the factor n + 1 ("4x" is bit 3).
    g.binX = bx + 1;
    g.binY = by + 1;
    g.mirrorX = (regs_.get(reg::kMirror) & 1) != 0;
    return g;
}

// Derives the stream's target and pacing from the registers. A pacing field that the bandwidth
// mode leaves out keeps its default.
StreamSetup CameraModel::stream() const
{
    StreamSetup s;
    s.destination = regs_.get(reg::kStreamDestination);
    s.port = static_cast<std::uint16_t>(regs_.get(reg::kStreamPort));
    // The upper half of the register holds flags, not size.
    s.packetSize = regs_.get(reg::kStreamPacketSize) & 0xFFFF;
    // A camera with a bandwidth mode paces by what it names (0 the byte
    // rate, 1 the packet delay, 2 both); one without paces by both.
    const std::uint32_t mode =
        regs_.exists(reg::kBandwidthMode) ? regs_.get(reg::kBandwidthMode) : kPaceByBoth;
    if (mode != kPaceByDelay)
        s.bytesPerSecond = regs_.get(reg::kStreamBytesPerSecond);
    // The delay counts time-stamp ticks.
    const std::uint64_t ticks = regs_.get(reg::kStreamPacketDelay);
    // At 125,000,000 ticks per second, 1000 ticks are 8000 ns. The largest 32-bit tick count times
    // 1,000,000,000 still fits 64 bits, and a frequency of 0 is skipped to avoid dividing by it.
    if (mode != kPaceByRate && profile_.tickFrequency != 0)
        s.packetDelayNs = ticks * 1'000'000'000 / profile_.tickFrequency;
    return s;
}

std::uint32_t CameraModel::periodUs() const
{
    // The result is at least 1, even if the register holds 0.
    return std::max(regs_.get(reg::kPeriod), 1u);
}

bool CameraModel::softwareTriggered() const
{
    // Mode 5 is the fixed rate, so frames then follow the period; 0 is not a software trigger
    // either.
    if (profile_.singleTrigger)
        return regs_.get(reg::kTriggerMode) != 0 && regs_.get(reg::kTriggerMode) != 5;
    if (!regs_.exists(reg::kFrameStartBlock + 0x10))
        return false;
    const std::uint32_t mode = regs_.get(reg::kFrameStartBlock + 0x10);
    // Needs the top bit set and a source other than 0 and 5: the default 0x80000005 gives false,
    // 0x80000001 gives true, and a plain 6 gives false for lack of the top bit.
    return (mode & 0x80000000u) != 0 && (mode & 0x7F) != 0 && (mode & 0x7F) != 5;
}

// Consumes a pending trigger: it returns true once for a written bit, then false until a host
// writes the bit again.
bool CameraModel::takeTrigger()
{
    const std::uint32_t address =
        profile_.singleTrigger ? reg::kSoftwareTrigger : reg::kTriggerRequest;
    const std::uint32_t value = regs_.get(address);
    if ((value & 1) == 0)
        return false;
    // Only bit 0 is cleared; other bits of the register stay.
    regs_.set(address, value & ~1u);
    return true;
}

void CameraModel::frameSent()
{
    // A count of 0 means no limit and must not be decremented, or it would wrap. Going from 1 to 0
    // ends the acquisition after the last frame.
    if (framesLeft_ != 0 && --framesLeft_ == 0)
        stopAcquisition();
}

bool CameraModel::eventEnabled(unsigned bit) const
{
    return ((regs_.get(reg::kEventsEnable) >> bit) & 1) != 0;
}

Peer CameraModel::messageChannel() const
{
    // The port is 0 at the start and after releaseControl, which marks the channel as closed.
    return Peer{regs_.get(reg::kMessageDestination),
                static_cast<std::uint16_t>(regs_.get(reg::kMessagePort))};
}

std::uint32_t CameraModel::messageTimeoutMs() const
{
    // A timeout below 10 ms is raised to 10, though the register keeps what was written.
    return std::max(regs_.get(reg::kMessageTimeout), 10u);
}

std::uint32_t CameraModel::messageRetries() const
{
    return regs_.get(reg::kMessageRetries);
}

DiscoveryInfo CameraModel::discoveryInfo() const
{
    // Addresses come from identity_, while the texts come from the registers, so a user name
    // written by a host shows up in the next discovery answer.
    DiscoveryInfo info;
    info.mac = identity_.mac;
    info.ipOptions = regs_.get(reg::kIpOptions);
    info.ipCurrent = regs_.get(reg::kIpCurrent);
    info.address = identity_.ip;
    info.netmask = identity_.netmask;
    info.gateway = identity_.gateway;
    info.manufacturer = regs_.text(reg::kManufacturer, 32);
    info.model = regs_.text(reg::kModelName, 32);
    info.deviceVersion = regs_.text(reg::kDeviceVersion, 32);
    info.makerInfo = regs_.text(reg::kMakerInfo, 48);
    info.serial = regs_.text(reg::kSerialText, 16);
    info.userName = regs_.text(reg::kUserName, 16);
    return info;
}

std::string CameraModel::userName() const
{
    return regs_.text(reg::kUserName, 16);
}

void CameraModel::setUserName(const std::string& name)
{
    regs_.setText(reg::kUserName, 16, name);
}

// Changes identity_ and the current-address registers together: replies use the former and hosts
// read the latter, so the two must agree. The stored settings are left alone.
void CameraModel::setAddress(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway)
{
    identity_.ip = ip;
    identity_.netmask = mask;
    identity_.gateway = gateway;
    regs_.set(reg::kCurrentIp, ip);
    regs_.set(reg::kCurrentMask, mask);
    regs_.set(reg::kCurrentGateway, gateway);
}

void CameraModel::setConcatenation(bool on)
{
    // The flag steers the register handlers and the capability bit tells hosts about it, so both
    // change together.
    concatenation_ = on;
    const std::uint32_t capability = regs_.get(reg::kGvcpCapability);
    regs_.set(reg::kGvcpCapability, on ? capability | reg::kCapabilityConcatenation
                                       : capability & ~reg::kCapabilityConcatenation);
}

// Puts the camera under the control of another host, so that writes from other hosts are refused.
// The flag keeps tick from ending this, which lasts until releaseControl runs.
void CameraModel::takeControlForeign()
{
    controller_ = Peer{0x0A0000FE, 49152}; // a host that is not in the lab
    foreignControl_ = true;
    regs_.set(reg::kPrivilege, 2);
}

// Losing the controller closes what it opened: stream and message channel.
void CameraModel::releaseControl()
{
    controller_ = Peer{};
    foreignControl_ = false;
    regs_.set(reg::kPrivilege, 0);
    // Comes before the ports are cleared, so a hook called from here can still see where the
    // stream was going.
    stopAcquisition();
    regs_.set(reg::kStreamPort, 0);
    regs_.set(reg::kMessagePort, 0);
}

} // namespace camsim
