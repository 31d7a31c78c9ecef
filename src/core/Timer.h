// Periodic timer (auto-reset): expiries missed between two waits collapse
// into one wake-up. Any thread may arm or disarm it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Base.h"
#include "core/Signaler.h"
#include "core/UniqueFd.h"

class cTcTimer : public pTcSignaler, public pTcBase {
public:
    explicit cTcTimer(int32_t signalerId = 0);

    // First expiry period ms from now, then every period ms.
    tTcStatus Arm(uint32_t period);
    void Disarm();
    // Like Arm; 0 means the stored period. A non-zero period is stored even
    // when arming fails, and a failure leaves the timer disarmed.
    tTcStatus Rearm(uint32_t period = 0);
    bool IsArmed() const { return armed.load(); }
    uint32_t Period() const { return period.load(); }

    int Handle() const override { return fd.get(); }
    void OnWaited() override;

private:
    tTcStatus Program(uint32_t milliseconds);

    cTcUniqueFd fd;
    std::atomic<bool> armed{false};
    std::atomic<uint32_t> period{0};
};
