// The command controller of one device: a drone thread ("GvCtrler") that owns
// a UDP port towards the device and serialises all GVCP traffic to it. It
// sends one command at a time, resends it every 200 ms until answered or its
// retries are spent, keeps the control channel alive with a heartbeat, and
// declares the device lost (once) when a command or heartbeat goes
// unanswered or the device no longer shows our control privilege.
//
// Callers on any thread hand it commands and wait until the device has
// answered, without needless sleeps where it answers fast (HandOff.h). Only
// the controller's thread sends on and receives from the port.
//
// Which datagram answers the current command: one whose header parses, whose
// acknowledge id is the request's and whose answer code is the command's,
// from the device (unicast: the destination; broadcast mode: the device's own
// address as discovery last saw it, or, for an IP-configuration answer, any
// sender whose block carries the device's hardware address). Anything else
// is not an answer: the command keeps waiting and is resent. An answer whose
// payload does not carry what the command asked for (fewer register values
// than asked, a memory block shorter than asked or for another address, a
// multi-register write without its index) completes the command with
// CameraFault (the camera's fault, not the library's), never as a success
// with old data, and never counts as a lost device.
// A PENDING_ACK from the device for the current request extends that
// command's wait (see kMaxPendingAckWait).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>

#include "core/Drone.h"
#include "core/Port.h"
#include "core/Signal.h"
#include "core/Timer.h"
#include "gige/control/Command.h"
#include "gige/control/GvcpFormat.h"
#include "gige/control/HandOff.h"

// A device's GVCP port at an address (host order).
sockaddr_in TcGvcpEndpoint(uint32_t address);

// Told, on the controller's thread and without its lock, that the device is gone.
class pTcGigEPnPObserver {
public:
    virtual ~pTcGigEPnPObserver() = default;
    virtual void OnDeviceLost() = 0;
};

class cTcGigEController : public pTcDrone {
public:
    enum Mode : uint32_t {
        ModeUnicast = 0,       // a device reachable by unicast
        ModeBroadcast = 1,     // a device reachable only by broadcast
        ModeLoader = 2,        // a loader connection
        ModeLoaderUnicast = 3, // a loader that answers by unicast: flag 0x80 for 0x01
    };

    // destination nullptr: 255.255.255.255:3956. adapterMac all zero (or
    // nullptr): an any-address port; otherwise a port tied to that adapter,
    // which on Linux also decides where a broadcast leaves. deviceSource (host
    // order): in broadcast and loader modes the only address answers are
    // taken from (its GVCP port), the device's address as discovery last saw
    // it (a loader: its announcement's sender); 0 when unknown, which leaves
    // only IP-configuration answers naming the device.
    cTcGigEController(Mode mode, const sockaddr_in* destination, const gvcp::Mac& device,
                      const uint8_t* adapterMac, pTcGigEPnPObserver* observer,
                      uint32_t deviceSource = 0);
    ~cTcGigEController() override;

    // Caller-facing operations. Each waits for the device's answer and returns
    // its GVCP status as an internal code; Cancelled without sending when the
    // controller is not running and enabled, NoMemory when the command cannot be
    // queued. Register values are in host order.
    tTcStatus ReadRegisters(const uint32_t* addresses, uint32_t* values, uint32_t& count);
    tTcStatus WriteRegisters(const uint32_t* addresses, const uint32_t* values, uint32_t& count);
    tTcStatus ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length);
    tTcStatus WriteMemory(uint32_t address, const uint8_t* data, uint32_t length);
    // Queued ahead of register traffic; never waits.
    tTcStatus RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket);
    // 0x8801 with data (answer 0x8802) or, with no request data, 0x8803
    // (answer 0x8804); answer data of exactly answerLength bytes.
    tTcStatus MakerCommand(uint32_t parameter, const uint8_t* data, uint32_t dataLength,
                           uint8_t* answer, uint32_t answerLength);
    // 0x8801 (answer 0x8802) also without data: the loader's write-type
    // operations carry none.
    tTcStatus MakerWrite(uint32_t parameter, const uint8_t* data, uint32_t dataLength);
    // A caller-built command. answerCode 0 sends without waiting. The
    // answer's payload (at most answerCapacity bytes) goes to answer, its
    // length to answerLength and its raw GVCP status to gvcpStatus.
    tTcStatus CustomCommand(uint16_t command, uint16_t answerCode, uint8_t flags,
                            const uint8_t* payload, uint32_t payloadLength, uint8_t* answer,
                            uint32_t answerCapacity, uint32_t* answerLength, uint16_t* gvcpStatus);

    // Settings. The heartbeat interval always leaves the device time for
    // every retry of a command plus 1.5 s before its heartbeat timeout runs
    // out.
    void SetRetries(uint32_t retries);
    uint32_t Retries() const;
    // 0 stops the heartbeat. Returns the effective timeout.
    uint32_t SetHeartbeatTimeout(uint32_t timeout);
    // Returns the effective interval.
    uint32_t SetHeartbeatInterval(uint32_t interval);
    uint32_t HeartbeatInterval() const;
    uint32_t HeartbeatTimeout() const;
    // The control privilege the heartbeat expects to read; 0 = do not check.
    void SetExpectedPrivilege(uint32_t privilege);
    void Enable(bool on);
    bool IsEnabled() const;
    bool IsRunning() const { return running; }
    uint16_t LocalPort() const { return port.LocalPort(); }
    const cTcPort& Port() const { return port; }

    static constexpr uint32_t kResendTimeout = 200;
    static constexpr uint32_t kRetryMargin = 1500;
    static constexpr uint32_t kMinimumInterval = 200;
    // PENDING_ACK: the announced time (at least kResendTimeout) replaces the
    // current wait for the answer, without a resend and without counting as
    // a retry; when it runs out the command is resent with its retries
    // afresh. A device could otherwise hold the channel (and every caller
    // queued behind the command) for 65 s per notice and for ever with
    // repeated notices, while no loss can be declared: each notice is capped
    // at 10 s, and only kMaxPendingAcks are honoured for one command (one
    // minute at most); later ones are ignored and the normal rules apply.
    static constexpr uint32_t kMaxPendingAckWait = 10000;
    static constexpr uint32_t kMaxPendingAcks = 6;

protected:
    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    void OnPort(int32_t id) override;
    void OnTimer(int32_t id) override;
    void OnSignal(int32_t id) override;

private:
    enum SignalerId : int32_t {
        ResendTimerId = 10,
        HeartbeatTimerId = 11,
        PortId = 12,
        CommandSignalId = 13
    };

    tTcStatus Enqueue(cTcHeldCommand command);
    bool AwaitNextCommand();
    tTcStatus Submit(sTcGigECommand& command);
    tTcStatus SubmitUnwaited(std::unique_ptr<sTcGigECommand> command);
    tTcStatus SubmitMaker(uint16_t code, uint16_t answerCode, uint32_t parameter,
                          const uint8_t* data, uint32_t dataLength, uint8_t* answer,
                          uint32_t answerLength);
    std::unique_ptr<sTcGigECommand> NewKeepAlive();

    void ServeNext();
    void SendCurrent();
    uint32_t BuildDatagram(const sTcGigECommand& command);
    void OnAnswer(const uint8_t* datagram, uint32_t size, const sockaddr_in& source);
    bool TakeAnswer(sTcGigECommand& command, const gvcp::AckHeader& header, const uint8_t* payload);
    void TakeRefusal(sTcGigECommand& command, const gvcp::AckHeader& header,
                     const uint8_t* payload);
    void OnPendingAck(const gvcp::AckHeader& header, const uint8_t* payload);
    void ScheduleResend(uint32_t milliseconds);
    void OnResendTimer();
    void OnResendTick();
    void OnHeartbeatTimer();
    void OnHeartbeatTick();
    void Complete(uint16_t status, bool lossCheck);
    void CheckHeartbeat(uint16_t status);
    void DeclareLost();
    bool FromDevice(const sockaddr_in& source) const;
    bool IpConfigAnswerForDevice(const gvcp::AckHeader& header, const uint8_t* payload) const;
    void Transmit();

    // Heartbeat arithmetic, under the lock.
    uint64_t RetryMargin() const TC_REQUIRES(lock);
    uint32_t FittedInterval(uint64_t wanted) const TC_REQUIRES(lock);
    void ApplyHeartbeatPeriodLocked() TC_REQUIRES(lock);

    const Mode mode;
    const gvcp::Mac device;
    pTcGigEPnPObserver* const observer;
    sockaddr_in destination{};
    bool broadcastDestination = false;
    const uint32_t deviceSource; // host order; 0 when unknown

    cTcPort port;
    cTcTimer resendTimer{ResendTimerId};
    cTcTimer heartbeatTimer{HeartbeatTimerId};
    cTcSignal commandSignal{CommandSignalId};

    cTcGigECmdQueue queue TC_GUARDED_BY(lock);
    bool enabled TC_GUARDED_BY(lock) = false;
    uint32_t retries TC_GUARDED_BY(lock) = 5;
    uint32_t heartbeatPeriod TC_GUARDED_BY(lock) = 0;
    uint32_t heartbeatTimeout TC_GUARDED_BY(lock) = 0;
    uint32_t heartbeatInterval TC_GUARDED_BY(lock) = 0;
    uint32_t expectedPrivilege TC_GUARDED_BY(lock) = 0;

    // The controller's thread only.
    uint32_t burst = 0;
    uint16_t requestId = 1;
    uint32_t attempts = 0;
    uint32_t pendingAcks = 0; // honoured for the current command
    bool pendingWait = false; // the resend timer runs an announced time
    uint32_t sendLength = 0;
    uint8_t sendBuffer[gvcp::kBufferSize] = {};
    uint8_t receiveBuffer[gvcp::kBufferSize] = {};
    cTcHeldCommand current;
    sTcGigECommand heartbeatCommand;
    uint32_t heartbeatCell = 0;
    uint32_t heartbeatAddress = gvcp::reg::kControlPrivilege;
    // Both timers are moved lazily, which spares a round trip three timer
    // system calls: an answer leaves the resend timer running, a later
    // deadline does not re-arm it while it fires sooner, and traffic only
    // notes its time. A timer that fires early re-arms for what is left.
    using tClock = std::chrono::steady_clock;
    tClock::time_point resendDue;   // of the command in flight
    tClock::time_point resendFires; // of the resend timer, while resendArmed
    bool resendArmed = false;
    tClock::time_point lastTraffic; // postpones the heartbeat

    cTcHandOff handOff;

    std::atomic<bool> awaitingAnswer{false};
    std::atomic<bool> running{true};
};
