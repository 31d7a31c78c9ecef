// A control session: the library's connection to one device. It owns the
// device's command controller, opens the control channel for monitoring,
// exclusive control (master) or bare use, and gives typed register and
// memory access with status mapping.
//
// Callers must not overlap: the camera object calls a session only under its
// own lock. The controller's thread changes the presence state on loss.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <unordered_map>
#include <vector>

#include "capture/CaptureSession.h"
#include "core/Base.h"
#include "core/Locker.h"
#include "gige/control/Controller.h"
#include "gige/control/Listener.h"
#include "gige/control/SessionObservers.h"
#include "tessra.h"

class cTcGigEStreamChannel;

// Registers an open fetches up front for the reads that follow it. A group
// with a gate is fetched only when the gate's bit reads set: the gate is an
// inquiry register, fetched with the first command.
struct sTcPrefetchGroup {
    uint32_t gate = 0; // 0: always fetched
    uint8_t bit = 0;
    const uint32_t* addresses = nullptr;
    size_t count = 0;
};
struct sTcStreamStats;
struct sTcStreamCauses;

class cTcGigESession : public pTcBase,
                       public pTcCaptureSession,
                       private pTcGigEPnPObserver,
                       private pTcGigEEventObserver {
public:
    enum Access : uint32_t { Closed = 0, Monitor = 1, Master = 3, Bare = 4 };

    struct Target {
        gvcp::Mac device;
        // The device's IP address (host order); 0xFFFFFFFF when it can only
        // be reached by broadcast.
        uint32_t address = 0xFFFFFFFF;
        // Where the device's answers came from when discovery last saw it
        // (host order; 0 unknown): in broadcast mode the only address whose
        // answers count (IP-configuration answers naming the device aside).
        uint32_t sourceAddress = 0;
        uint8_t adapterMac[kTcMacSize] = {};
        uint32_t adapterAddress = 0; // host order; 0 when unknown
        uint32_t adapterIndex = 0;
    };

    cTcGigESession(const Target& target, pTcGigESessionObserver* transportObserver);
    ~cTcGigESession() override;

    // The owner that hears of the device's loss and return (nullptr: none).
    // Returns only when no call to the previous observer is in progress:
    // the session's threads call it under the same lock, so once the owner
    // has detached itself it may be destroyed.
    void SetObserver(pTcSessionObserver* observer);

    // An open fetches the registers it reads together up front (several per
    // command where the device concatenates) and reads each from the device
    // once; a write forgets the register written. The registers the open
    // reads do not change while it runs, nor do those given here: with them,
    // the memory of reads lasts past the open, for the reads that follow it
    // (the catalogue's build), until ForgetOpenReads. The groups must outlive
    // the session.
    void KeepOpenReads(const sTcPrefetchGroup* groups, size_t count);
    void ForgetOpenReads();
    tTcStatus Open(uint32_t access);
    // NotOpen when not open.
    tTcStatus Close();
    bool IsOpen() const override { return access != Closed; }
    bool IsMaster() const { return (access & 0x02) != 0; }
    bool IsReachable() const { return target.address != 0xFFFFFFFF; }
    bool IsPresent() const { return present; }
    // Present and a read of the control privilege succeeds.
    bool CheckAlive() override;
    uint32_t AdapterIndex() const { return target.adapterIndex; }
    uint32_t UniqueId() const { return gvcp::UniqueIdOf(target.device); }

    // Register and memory access: Unplugged when the device is not present (nothing
    // sent), the controller's refusal, else the answer's status mapped.
    // Several registers go in one command only to a device that shows
    // concatenation in its capability register (read once per open, before
    // the first such command); to others one command per register, and
    // answered / written count them all. On a failure they count those done
    // before it.
    tTcStatus ReadRegister(uint32_t address, uint32_t& value);
    tTcStatus WriteRegister(uint32_t address, uint32_t value);
    tTcStatus ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                            uint32_t& answered);
    tTcStatus WriteRegisters(uint32_t count, const uint32_t* addresses, const uint32_t* values,
                             uint32_t& written);
    struct ListEntry {
        bool skip = false;
        uint32_t address = 0;
        uint32_t* result = nullptr;
    };
    // Reads every entry not skipped, several reads of at most 135 registers.
    // NothingAsked for an empty list; Success when every entry is skipped.
    tTcStatus ReadRegisterList(std::vector<ListEntry>& list);
    tTcStatus ReadMemory(uint32_t address, uint8_t* bytes, uint32_t length);
    tTcStatus WriteMemory(uint32_t address, const uint8_t* bytes, uint32_t length);
    // A caller-built command (the raw export): the answer's GVCP status word
    // goes to gvcpStatus, its payload to reply (at most replyCapacity bytes).
    tTcStatus SendCustom(uint16_t command, uint16_t answer, uint8_t flags, const uint8_t* payload,
                         uint32_t payloadLength, uint8_t* reply, uint32_t replyCapacity,
                         uint16_t* gvcpStatus);

    tTcStatus IpSettingsGet(sTcIpSettings& settings);
    tTcStatus IpSettingsChange(const sTcIpSettings& settings);

    // Called by the transport when discovery sees the device come back or go.
    void OnPresence(bool isPresent);

    // What the open read from the device.
    uint32_t BitDepth() const { return bitDepth; }
    uint32_t SensorType() const { return sensorType; }
    uint32_t BayerPattern() const { return bayerPattern; }
    uint64_t TickFrequency() const { return tickFrequency; }
    uint32_t Capability() const { return capability; }
    uint32_t PacketSize() const { return packetSize; }
    // The stream packet size the next stream start asks for.
    void SetPacketSize(uint32_t size) { packetSize = size; }

    uint32_t SensorWidth() const { return sensorWidth; }
    uint32_t SensorHeight() const { return sensorHeight; }

    uint32_t DeviceAddress() const { return target.address; }
    const gvcp::Mac& DeviceMac() const { return target.device; }
    const uint8_t* AdapterMac() const { return target.adapterMac; }
    uint32_t AdapterAddress() const { return target.adapterAddress; }
    // The adapter's address (host order), looked up when the target does
    // not carry it; Network when the adapter has none.
    tTcStatus HostAddress(uint32_t& address) const;

    cTcGigEController& Controller() { return *controller; }
    // The message-channel listener's port; 0 while the session has none
    // (never opened as master, or the camera offers no events).
    uint16_t EventPort() const { return listener ? listener->LocalPort() : 0; }

    // Stream channel 0 (SessionStream.cpp). The capture's calls: see
    // pTcCaptureSession.
    tTcStatus SetStreaming(bool on) override;
    bool Streaming() const;
    tTcStatus QueueFrame(sTcFrame* frame, uint32_t slot) override;
    tTcStatus NextFrame(sTcFrame*& frame, uint32_t& slot) override;
    tTcStatus FlushFrames() override;
    // False before the first stream start.
    bool GetStreamStats(sTcStreamStats& stats);
    bool GetStreamCauses(sTcStreamCauses& causes);
    // Whether a packet-filter device receives the stream.
    bool UsesFilter() const;
    // Where a master streams with multicast on (host order; 239.255.0.1
    // until set).
    void SetMulticastGroup(uint32_t group);
    uint32_t MulticastGroup() const;
    void SetMulticast(bool on);
    bool Multicast() const;
    // Finds the largest stream packet the path passes unfragmented, up to
    // maximum, keeps it as the packet size and writes it to the camera.
    // Forbidden unless master; BadParameter for a maximum outside
    // 1024..65535.
    tTcStatus AdjustPacketSize(uint32_t maximum);

private:
    void OnDeviceLost() override;
    void TellObserver(uint32_t state);
    void OnEvents(const sTcCameraEvent* records, uint32_t count) override;
    // Whether several registers may go in one command: the capability's
    // concatenation bit, read (as a single register) when not yet known.
    bool Concatenates();
    template <class Value>
    using tRegisterCommand = tTcStatus (cTcGigEController::*)(const uint32_t*, Value*, uint32_t&);
    // Several registers in one command when the device concatenates, else
    // one command per register; done counts the registers served.
    template <class Value>
    tTcStatus ForRegisters(uint32_t count, const uint32_t* addresses, Value* values, uint32_t& done,
                           tRegisterCommand<Value> command);

    // Fetches the registers in as few commands as the device allows and
    // remembers each answer: a value, or the refusal of the one register
    // that ended a command early. A device that does not answer leaves the
    // rest to be read one by one.
    void Prefetch(const std::vector<uint32_t>& addresses);
    void PrefetchOpenRegisters(uint32_t access);
    tTcStatus OpenRemembering(uint32_t access);
    tTcStatus OpenMaster();
    tTcStatus OpenMonitor(uint32_t& privilege);
    void OpenBare();
    void ReleaseControl();
    tTcStatus ReadSensorDescription();
    tTcStatus ReadTickFrequency();
    tTcStatus ReadStreamDefaults();
    // Starts the message-channel listener (once per session) and points the
    // camera's message channel at it. A listener that cannot be made leaves
    // the session without events; one that cannot start fails the open.
    tTcStatus StartEventChannel();

    const Target target;
    pTcGigESessionObserver* const transportObserver;
    // Written on the owner's thread, read on the controller's and the
    // discoverer's.
    cTcMutex observerMutex{{"session observer", eTcLockLevel::SessionObserver}};
    pTcSessionObserver* sessionObserver TC_GUARDED_BY(observerMutex) = nullptr;
    std::unique_ptr<cTcGigEController> controller;
    // Made with the session; its receiver is stopped before the controller
    // it sends resend requests through.
    std::unique_ptr<cTcGigEStreamChannel> stream;
    // From the first master open of a camera that sends events until the
    // session goes; a close leaves it running.
    std::unique_ptr<cTcGigEListener> listener;

    std::atomic<uint32_t> access{Closed};
    std::atomic<bool> present{false};
    uint32_t packetSize = 1024;
    uint32_t bitDepth = 0;
    uint32_t sensorType = 0;
    uint32_t bayerPattern = 0;
    uint32_t capability = 0;
    bool capabilityKnown = false; // read during this open
    // What the open read, while reads are remembered (see KeepOpenReads).
    struct Remembered {
        tTcStatus status;
        uint32_t value = 0;
    };
    bool rememberReads = false;
    std::unordered_map<uint32_t, Remembered> openReads;
    const sTcPrefetchGroup* keptGroups = nullptr;
    size_t keptGroupCount = 0;
    uint64_t tickFrequency = 0;
    // The sensor's size in pixels: the stream collector's upper limits for the
    // geometry a frame leader announces.
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
};

// The Bayer phase a colour sensor reports in its colour-description register.
uint32_t TcBayerPatternOf(uint32_t description);
