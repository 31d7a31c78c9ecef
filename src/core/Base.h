// Root of the library's classes: constructors never throw; a failing one
// records its code in the construction status, which the creator checks at
// once and destroys the object when it is not 0.
#pragma once

#include "core/Status.h"

class pTcBase {
public:
    virtual ~pTcBase() = default;

    pTcBase(const pTcBase&) = delete;
    pTcBase& operator=(const pTcBase&) = delete;

    tTcStatus Status() const { return status; }

protected:
    pTcBase() = default;

    // Keeps the first failure: later members must not hide the earlier one.
    void Inherit(tTcStatus memberStatus)
    {
        if (status.Ok())
            status = memberStatus;
    }

    tTcStatus status = tTcStatus::Success;
};
