// The camera object of a GigE camera: opens and closes its control session,
// tracks whether the camera is connected, and gives the exports register,
// memory and raw command access. The attribute catalogue is empty for now:
// every name is unknown while the camera is connected.
#pragma once

#include <atomic>
#include <vector>

#include "api/Camera.h"
#include "gige/control/Session.h"

// Flags of an open's access word beyond the public monitor and master bits.
inline constexpr uint32_t kTcAccessNoCatalogue = 0x08;
inline constexpr uint32_t kTcAccessBare = 0x10;

class cTcGigECamera : public pTcCamera, private pTcSessionObserver {
public:
    // The session belongs to the transport; it outlives the camera object.
    cTcGigECamera(cTcGigESession& session, uint32_t uniqueId);
    ~cTcGigECamera() override;

    cTcGigESession& Session() { return session; }
    bool IsOpen() const { return session.IsOpen(); }

    tTcStatus Open(uint32_t access) override;
    tTcStatus Close() override;
    bool IsConnected() const override { return connected; }

    tTcStatus ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                            uint32_t& done) override;
    tTcStatus WriteRegisters(uint32_t count, const uint32_t* addresses, const uint32_t* values,
                             uint32_t& done) override;
    tTcStatus ReadMemory(uint32_t address, void* buffer, uint32_t length) override;
    tTcStatus WriteMemory(uint32_t address, const void* buffer, uint32_t length) override;
    tTcStatus SendRawCommand(const sTcRawCommand& command, uint32_t* answerStatus,
                             void* reply) override;

    tTcStatus AttrList(const char* const*& names, uint32_t& count) override;
    bool AttrExists(const char* name) override;
    tTcStatus AttrInfo(const char* name, sTcAttrInfo& info) override;
    tTcStatus AttrIsAvailable(const char* name, bool& available) override;
    tTcStatus AttrIsValid(const char* name, bool& valid) override;
    tTcStatus AttrRangeEnum(const char* name, std::string& text) override;
    tTcStatus AttrRangeUint32(const char* name, uint32_t& min, uint32_t& max) override;
    tTcStatus AttrRangeFloat32(const char* name, float& min, float& max) override;
    tTcStatus CommandRun(const char* name) override;
    tTcStatus AttrEnumGet(const char* name, std::string& text) override;
    tTcStatus AttrEnumSet(const char* name, const char* text) override;
    tTcStatus AttrUint32Get(const char* name, uint32_t& value) override;
    tTcStatus AttrUint32Set(const char* name, uint32_t value) override;
    tTcStatus AttrFloat32Get(const char* name, float& value) override;
    tTcStatus AttrFloat32Set(const char* name, float value) override;

private:
    void OnSessionState(uint32_t state) override;
    void CheckLocked() const;
    // The answer of an attribute operation on a name the catalogue lacks.
    tTcStatus UnknownAttribute(bool needsConnection) const;

    cTcGigESession& session;
    std::atomic<bool> connected{true};
};
