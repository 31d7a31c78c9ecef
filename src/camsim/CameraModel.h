// The camera's GVCP side without any socket: register map, control
// privilege, heartbeat, maker commands. The network front end (Device) and
// in-process tests feed it datagrams and send what it answers.
// Not thread-safe: the owner serialises calls.
#pragma once

#include "ConfigFiles.h"
#include "GvcpCodec.h"
#include "ImageControls.h"
#include "Profile.h"
#include "RegisterSpace.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace camsim {

struct Peer {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool operator==(const Peer&) const = default;
};

struct Datagram {
    std::vector<std::uint8_t> bytes;
    Peer to;
    bool broadcast = false; // send to 255.255.255.255, port of `to`
};

// Effects of commands on the rest of the device. Called from inside
// CameraModel::handle(); implementations only take note.
class ModelHooks {
public:
    virtual ~ModelHooks() = default;
    virtual void onTestPacket(std::uint32_t /*size*/) {}
    virtual void onResend(const ResendRequest& /*request*/) {}
    virtual void onAcquisition(bool /*running*/) {}
    virtual void onTrigger() {}
    // A new address, to be applied once the answers of this call are sent.
    virtual void onAddressChange(std::uint32_t /*ip*/, std::uint32_t /*mask*/,
                                 std::uint32_t /*gateway*/)
    {
    }
};

struct Identity {
    MacAddress mac;
    std::uint32_t ip = 0, netmask = 0, gateway = 0;
    std::uint32_t serialNumber = 1;
    std::string userName;
};

struct Geometry {
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    std::uint32_t binX = 1, binY = 1;
    bool mirrorX = false;
};

struct StreamSetup {
    std::uint32_t destination = 0;
    std::uint16_t port = 0;
    std::uint32_t packetSize = 0;
    std::uint64_t bytesPerSecond = 0; // 0: not limited
    std::uint64_t packetDelayNs = 0;  // gap after each packet
    bool enabled() const { return destination != 0 && port != 0; }
    bool multicast() const { return (destination >> 28) == 0xE; } // 224.0.0.0/4
};

class CameraModel {
public:
    CameraModel(const Profile& profile, const Identity& identity);

    void setHooks(ModelHooks* hooks) { hooks_ = hooks; }

    // One GVCP datagram from `from`; answers go to `out`.
    void handle(const std::uint8_t* data, std::size_t size, const Peer& from, std::uint64_t nowMs,
                std::vector<Datagram>& out);
    // Lets control lapse when the controller's heartbeat stopped.
    void tick(std::uint64_t nowMs);

    RegisterSpace& registers() { return regs_; }
    const RegisterSpace& registers() const { return regs_; }
    const Profile& profile() const { return profile_; }

    Geometry geometry() const;
    StreamSetup stream() const;
    std::uint32_t periodUs() const;
    std::uint64_t tickFrequency() const { return profile_.tickFrequency; }
    bool acquiring() const { return acquiring_; }
    // Free running, or the trigger the host set up.
    bool softwareTriggered() const;
    bool takeTrigger();
    // Called by the streamer after each frame; ends single/multi-frame runs.
    void frameSent();
    bool eventEnabled(unsigned bit) const;
    Peer messageChannel() const;
    std::uint32_t messageTimeoutMs() const;
    std::uint32_t messageRetries() const;

    DiscoveryInfo discoveryInfo() const;
    MacAddress mac() const { return identity_.mac; }
    std::uint32_t address() const { return identity_.ip; }
    std::uint32_t netmask() const { return identity_.netmask; }
    std::string userName() const;

    // Fault and reconfiguration controls.
    void setUserName(const std::string& name);
    void setAddress(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway);
    void takeControlForeign();
    void releaseControl();
    bool hasController() const { return controller_.ip != 0; }
    // Off: firmware without concatenation. The capability bit is clear, and
    // a READREG or WRITEREG of several registers serves only the first (a
    // READREG answers status 0 with its one value; a WRITEREG writes and
    // acknowledges only the first).
    void setConcatenation(bool on);
    bool concatenation() const { return concatenation_; }
    // Firmware that lists a register it does not serve: reads and writes of
    // it answer invalid address.
    void unserve(std::uint32_t address) { unserved_.insert(address); }
    Peer controller() const { return controller_; }
    // READMEM requests received; a resend (the same request id from the same
    // peer as the last one) is the same request.
    std::uint64_t memoryReads() const { return memoryReads_; }

    // Loader mode: the announcement sent to port 3956 of every host.
    Datagram loaderAnnouncement(bool unicastAnswers);

private:
    void handleDiscovery(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleReadReg(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleWriteReg(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleReadMem(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleWriteMem(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleIpConfig(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);
    void handleMaker(const CommandView& cmd, const Peer& from, std::vector<Datagram>& out);

    std::uint16_t readRegister(std::uint32_t address, std::uint32_t& value) const;
    std::uint16_t writeRegister(std::uint32_t address, std::uint32_t value, const Peer& from);
    std::uint16_t applyWrite(std::uint32_t address, std::uint32_t value, const Peer& from);
    std::uint16_t writePrivilege(std::uint32_t value, const Peer& from);
    std::uint16_t writeGeometry(std::uint32_t address, std::uint32_t value);
    std::uint16_t writeAcquisition(std::uint32_t value);
    void updateLimits();
    void updateFrameBytes();
    void startAcquisition();
    void stopAcquisition();
    std::uint16_t writeModeRegister(std::uint32_t value);
    void reply(const CommandView& cmd, const Peer& from, std::uint16_t status, std::uint16_t answer,
               const std::uint8_t* payload, std::size_t length, std::vector<Datagram>& out) const;
    void populate();

    Profile profile_;
    Identity identity_;
    RegisterSpace regs_;
    ImageControls controls_;
    ConfigFiles configFiles_;
    ModelHooks* hooks_ = nullptr;
    Peer controller_;
    bool foreignControl_ = false;
    bool concatenation_ = true;
    std::uint64_t memoryReads_ = 0;
    Peer lastMemoryReader_;
    std::uint16_t lastMemoryRequest_ = 0;
    std::set<std::uint32_t> unserved_;
    std::uint64_t lastControllerMs_ = 0;
    std::uint64_t nowMs_ = 0;
    bool acquiring_ = false;
    std::uint32_t framesLeft_ = 0; // 0: unlimited
    std::uint16_t announceId_ = 0;
    std::uint32_t loaderState_ = 1;
};

} // namespace camsim
