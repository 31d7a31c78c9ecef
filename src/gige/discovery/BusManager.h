// The camera manager's window onto the GigE network: the camera information
// table, opening and closing cameras on the transport's sessions, seeking a
// camera by address, and turning transport events into link events that the
// plug-and-play notifier delivers on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "api/GigECamera.h"
#include "core/Event.h"
#include "gige/discovery/PnPNotifier.h"
#include "gige/discovery/Transport.h"

class cTcGigEBusManager : private pTcTransportObserver {
public:
    explicit cTcGigEBusManager(pTcLinkObserver* linkObserver);
    ~cTcGigEBusManager() override;

    tTcStatus Start(bool discovery);
    // Closes every camera, stops the notifier and the transport.
    void Stop();

    // which 0: reachable cameras, 1: unreachable ones, other: 2.
    tTcStatus CameraCount(uint32_t which, uint32_t& count);
    tTcStatus CameraList(sTcCameraInfo* infos, uint32_t capacity, uint32_t& listed,
                         uint32_t& total, uint32_t which);
    // 6 unless the camera is known and present.
    tTcStatus CameraInfo(uint32_t id, sTcCameraInfo& info);
    // 6 unknown or not present, 1001 when already open here.
    tTcStatus OpenCamera(uint32_t id, pTcCamera*& camera);
    // address in network order; 6 when nobody answers within 4 s.
    tTcStatus OpenCameraByAddress(uint32_t address, pTcCamera*& camera);
    tTcStatus CloseCamera(uint32_t id);
    // address in network order; 17 when nobody answers within 4 s.
    tTcStatus FindByAddress(uint32_t address, uint32_t& id);

    static constexpr uint32_t kSeekLimit = 4000;

private:
    struct CameraRecord {
        sTcCameraInfo info{};
        bool filled = false;
        std::unique_ptr<cTcGigECamera> camera;
    };

    void OnTransportEvent(eTcTransportEvent event, uint32_t id, uint32_t value) override;
    // Under the table lock.
    CameraRecord* Record(uint32_t id);
    tTcStatus FillInfo(uint32_t id, sTcCameraInfo& info);
    tTcStatus FillFromDevice(uint32_t id, sTcCameraInfo& info);
    tTcStatus FillFromAnnouncement(uint32_t id, sTcCameraInfo& info);
    bool KnownAddress(uint32_t address, uint32_t& id);
    void NotifyPlugged(uint32_t id);

    pTcLinkObserver* const linkObserver;
    cTcLocker tableLock;
    std::map<uint32_t, CameraRecord> cameras;
    cTcGigETransport transport{this};
    std::unique_ptr<cTcPnPNotifier> notifier;
    cTcEvent seekFound;
    std::atomic<uint32_t> seekAddress{0}; // host order; 0: no seek in progress
};

// "%02d-%04lu%c-%05u" into the 32-byte serial text, never past it.
void TcFormatSerial(char (&serial)[32], uint32_t prefix, uint32_t partNumber, uint32_t partVersion,
                    uint32_t serialNumber);
