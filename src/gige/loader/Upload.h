// The loader channel of a device that waits in its firmware loader: a
// command controller in upload mode (answers taken only from the sender of
// the device's announcement) that speaks the maker's loader operations.
// Used to read the device's identity block so that it can be described.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/Adapters.h"
#include "core/Base.h"
#include "gige/control/Controller.h"

// Told, on the channel's controller thread and holding nothing, that the
// device stopped answering. It must not destroy the channel there: the
// controller's thread cannot join itself.
class pTcGigEUploadObserver {
public:
    virtual ~pTcGigEUploadObserver() = default;
    virtual void OnUploadLost(uint32_t uniqueId) = 0;
};

// What the identity block says (host-order words 3, 4, 5 and 7).
struct sTcLoaderIdentity {
    uint32_t serialPrefix = 0;
    uint32_t partNumber = 0;
    uint32_t partVersion = 0; // a character code
    uint32_t serialNumber = 0;
};

class cTcGigEUpload : public pTcBase, private pTcGigEPnPObserver {
public:
    struct Target {
        gvcp::Mac device;
        uint8_t adapterMac[kTcMacSize] = {}; // where the announcement came in; zero: unknown
        uint32_t source = 0;                 // host order: the announcement's sender
        bool unicastAnswers = false;         // the announcement asked for flag 0x80
    };

    enum Operation : uint32_t {
        OpIdentity = 16, // read 256 bytes
        OpState = 17,    // read 4 bytes; also the heartbeat
        OpBegin = 32,    // write, no data
        OpEnd = 33,      // write, no data
    };
    static constexpr uint32_t kIdentitySize = 256;
    static constexpr uint32_t kOpenHeartbeatTimeout = 7000; // ms
    static constexpr uint32_t kEndSettle = 200;             // ms after ending the session

    // The controller's thread starts here; check Status().
    cTcGigEUpload(const Target& target, pTcGigEUploadObserver* observer);
    ~cTcGigEUpload() override;

    // Any thread, one caller at a time (the transport serialises them).
    // keep: Close leaves the loader session running.
    tTcStatus Open(bool keep);
    // Ends the loader session unless kept; the result of that (0 when none was sent).
    tTcStatus Close();
    // length must be kIdentitySize (else BadParameter); the block in host-order words.
    tTcStatus ReadIdentity(uint8_t* buffer, uint32_t length);
    tTcStatus ReadState(uint32_t& word);

    bool IsOpen() const { return state == Opened; }
    // Declared lost by its controller.
    bool IsLost() const { return lost; }
    uint32_t UniqueId() const { return gvcp::UniqueIdOf(device); }
    uint16_t LocalPort() const { return controller ? controller->LocalPort() : 0; }

    // Words 3, 4, 5 and 7 of a host-order identity block.
    static sTcLoaderIdentity IdentityOf(const uint8_t (&block)[kIdentitySize]);

private:
    enum State : int { Closed = 0, Opened = 1 };

    void OnDeviceLost() override;
    tTcStatus ReadRegister(uint32_t address, uint32_t& value);

    const gvcp::Mac device;
    pTcGigEUploadObserver* const observer;
    std::unique_ptr<cTcGigEController> controller;
    std::atomic<int> state{Closed};
    std::atomic<bool> lost{false};
    bool keep = false; // the caller of Open and Close only
};
