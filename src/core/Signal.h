// A wake-up signal (auto-reset): one wait consumes every firing before it.
#pragma once

#include "core/Base.h"
#include "core/Signaler.h"

class cTcSignal : public pTcSignaler, public pTcBase {
public:
    explicit cTcSignal(int32_t signalerId = 0);
    ~cTcSignal() override;

    // Any thread.
    tTcStatus Fire();

    int Handle() const override { return fd; }
    void OnWaited() override;

private:
    int fd = -1;
};
