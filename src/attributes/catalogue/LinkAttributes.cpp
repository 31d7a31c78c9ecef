/*
 * Connects the link attributes to the objects that hold their values. Heartbeat interval and
 * retries live only in the controller, while the heartbeat timeout goes through the controller and
 * then on to a camera register. The packet size is written to the camera first and then handed to
 * the session, and reading it brings the session up to date as well.
 */
#include "attributes/catalogue/LinkAttributes.h"

#include "gige/control/Controller.h"
#include "gige/control/Session.h"

namespace {

constexpr const char* kGigE = "/GigE";
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

constexpr uint32_t kHeartbeatTimeout = 0x938;
constexpr uint32_t kTimeoutMin = 500;
constexpr uint32_t kTimeoutMax = 3600000;
constexpr uint32_t kIntervalMin = 250;
constexpr uint32_t kIntervalMax = 3600000;
constexpr uint32_t kRetriesMin = 1;
constexpr uint32_t kRetriesMax = 100;

constexpr uint32_t kPacketSize = 0xD04;
constexpr uint8_t kPacketSizeBits = 16;
constexpr uint32_t kPacketMin = 29;
constexpr uint32_t kPacketMax = 27084;

// Starts from a plain register place and narrows the field to 16 bits, so that field reads and
// writes concern only that part of the register.
sTcGigEPlace PacketPlace(pTcRegInterface& registers)
{
    sTcGigEPlace place = TcRegisterPlace(registers, kPacketSize, 0, kReadWrite, kGigE,
                                         "/ImageFormat,/ImageMode,/GigE/StreamHold");
    place.field.bitWidth = kPacketSizeBits;
    return place;
}

} // namespace

cTcGigEAttrHBTimeout::cTcGigEAttrHBTimeout(pTcRegInterface& registers, cTcGigEController& channel)
    : pTcGigEAttrGenericUint(
          TcRegisterPlace(registers, kHeartbeatTimeout, 0, kReadWrite, kGigE, kGigE), kTimeoutMin,
          kTimeoutMax),
      controller(channel)
{
    // A get must ask the camera, since the timeout that was set can differ from the one requested.
    cacheEnable = false;
}

tTcStatus cTcGigEAttrHBTimeout::SetUint(uint32_t value)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    // Tested before the control channel hears of it, so a refused value
    // changes nothing.
    if (!InRange(value))
        return tTcStatus::OutOfRange;
    // The controller's answer, not the caller's value, is what goes on to be stored.
    return SetNumber(controller.SetHeartbeatTimeout(value));
}

cTcGigEAttrHBInterval::cTcGigEAttrHBInterval(cTcGigEController& channel)
    : pTcUintAttribute(kReadWrite, kGigE, kGigE), controller(channel)
{
    minimum = kIntervalMin;
    maximum = kIntervalMax;
}

tTcStatus cTcGigEAttrHBInterval::SetUint(uint32_t value)
{
    // The channel bounds the interval by its timeout and retries.
    controller.SetHeartbeatInterval(value);
    // Success does not mean the interval was taken unchanged; a caller that needs the effective
    // one must read it back.
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrHBInterval::GetUint(uint32_t& value)
{
    value = controller.HeartbeatInterval();
    return tTcStatus::Success;
}

cTcGigEAttrRetries::cTcGigEAttrRetries(cTcGigEController& channel)
    : pTcUintAttribute(kReadWrite, kGigE, kGigE), controller(channel)
{
    minimum = kRetriesMin;
    maximum = kRetriesMax;
}

tTcStatus cTcGigEAttrRetries::SetUint(uint32_t value)
{
    // Both limits are allowed: 1 and 100 pass, 0 and 101 are refused before the controller is
    // touched.
    if (value < minimum || value > maximum)
        return tTcStatus::OutOfRange;
    controller.SetRetries(value);
    // Comes after the controller has the new count, so a dependent that reads it back sees the new
    // value.
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrRetries::GetUint(uint32_t& value)
{
    value = controller.Retries();
    return tTcStatus::Success;
}

cTcGigEAttrPacketSize::cTcGigEAttrPacketSize(pTcRegInterface& registers, cTcGigESession& owner)
    : pTcGigEAttrGenericUint(PacketPlace(registers), kPacketMin, kPacketMax),
      session(owner),
      kept(owner.PacketSize())
{
    cacheEnable = false;
}

tTcStatus cTcGigEAttrPacketSize::SetUint(uint32_t value)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    // Tested before the range, so during capture even an impossible size answers BadSequence.
    if (Registers()->CaptureMode() != 0)
        return tTcStatus::BadSequence;
    if (!InRange(value))
        return tTcStatus::OutOfRange;
    // The camera must accept the size before the session learns of it; a failed write leaves the
    // session's size and kept as they were.
    if (tTcStatus written = TcWriteField(*this, value); written.Failed())
        return written;
    Keep(value);
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrPacketSize::GetUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    uint32_t read = 0;
    if (tTcStatus status = TcReadField(*this, read); status.Failed())
        return status;
    // A read can therefore cause a notification: if kept is 1500 and the camera answers 8228, the
    // dependents are told.
    Keep(read);
    value = read;
    return tTcStatus::Success;
}

void cTcGigEAttrPacketSize::Keep(uint32_t size)
{
    session.SetPacketSize(size);
    if (size == kept)
        return;
    // Updated before the notification: a dependent that reads the packet size while reacting finds
    // it equal to kept and starts no second round.
    kept = size;
    NotifyChanged();
}
