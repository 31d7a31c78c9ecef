// A wake-up signal (auto-reset): one wait consumes every firing before it.
#pragma once

#include "core/Base.h"
#include "core/Signaler.h"
#include "core/UniqueFd.h"

class cTcSignal : public pTcSignaler, public pTcBase {
public:
    explicit cTcSignal(int32_t signalerId = 0);

    // Any thread.
    tTcStatus Fire();

    int Handle() const override { return fd.get(); }
    void OnWaited() override;

private:
    cTcUniqueFd fd;
};
