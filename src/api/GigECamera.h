// The camera object of a GigE camera: opens and closes its control session,
// builds its attribute catalogue after an open, follows the session's news
// of the camera going and coming back, and gives the exports register,
// memory and raw command access.
#pragma once

#include "api/CatalogueCamera.h"
#include "api/GigERegisters.h"
#include "capture/Capture.h"
#include "gige/control/Session.h"

// Flag of an open's access word beyond the public monitor and master bits:
// open the session without reading or claiming anything on the camera.
inline constexpr uint32_t kTcAccessBare = 0x10;

class cTcGigECamera : public pTcCatalogueCamera, private pTcSessionObserver {
public:
    // The session belongs to the transport; it outlives the camera object.
    cTcGigECamera(cTcGigESession& session, uint32_t uniqueId);
    ~cTcGigECamera() override;

    cTcGigESession& Session() { return session; }
    bool IsOpen() const { return session.IsOpen(); }

    tTcStatus Open(uint32_t access) override;
    // Ends capture, hands every queued frame back and waits for them (with
    // the camera lock released), then closes the session.
    tTcStatus Close() override;

    // Capture (GigECameraCapture.cpp).
    bool IsFrameCallbackThread() const override;
    tTcStatus CaptureStart(uint32_t mode) override;
    tTcStatus CaptureEnd() override;
    tTcStatus CaptureQuery(uint32_t& isStarted) override;
    tTcStatus QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback) override;
    tTcStatus QueueClear() override;
    tTcStatus WaitForFrameDone(sTcFrame* frame, uint32_t timeout) override;
    void WaitDrained() override;
    tTcStatus AdjustPacketSize(uint32_t maximumPacketSize) override;

    tTcStatus ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                            uint32_t& done) override;
    tTcStatus WriteRegisters(uint32_t count, const uint32_t* addresses, const uint32_t* values,
                             uint32_t& done) override;
    tTcStatus ReadMemory(uint32_t address, void* buffer, uint32_t length) override;
    tTcStatus WriteMemory(uint32_t address, const void* buffer, uint32_t length) override;
    tTcStatus SendRawCommand(const sTcRawCommand& command, uint32_t* answerStatus,
                             void* reply) override;

private:
    void OnSessionState(uint32_t state) override;
    tTcStatus BuildGroups() override;

    cTcGigESession& session;
    cTcGigERegisters registers{*this};
    // Destroyed first: its looper may still reach the session and the lock.
    mutable cTcCapture capture{session, *this};
};
