// The numeric kinds' behaviour, whatever the number: the range test before
// any traffic, the cache, and who hears of a value. The kind says how its
// number reaches the register.
#pragma once

#include "attributes/gige/GigEKind.h"

template <class Value, class Typed>
class pTcGigENumber : public pTcGigEKind<Typed> {
public:
    // A range the application could not satisfy (a camera whose maximum
    // reads below its minimum) leaves nothing to offer.
    bool IsAvailable() const override
    {
        return Typed::IsAvailable() && !(this->minimum > this->maximum);
    }

protected:
    pTcGigENumber(const sTcGigEPlace& place, Value min, Value max) : pTcGigEKind<Typed>(place)
    {
        this->minimum = min;
        this->maximum = max;
    }

    virtual tTcStatus WriteNumber(Value value) = 0;
    virtual tTcStatus ReadNumber(Value& value) = 0;
    // A value read that lies outside the range: refused here; a kind may
    // put the nearer limit in its place instead.
    virtual tTcStatus TakeOutsider(Value, Value&) { return tTcStatus::OutOfRange; }

    // A value that is not a number is never in range.
    bool InRange(Value value) const { return value >= this->minimum && value <= this->maximum; }

    tTcStatus SetNumber(Value value)
    {
        if (!this->Writable())
            return tTcStatus::Forbidden;
        if (!InRange(value))
            return tTcStatus::OutOfRange;
        if (tTcStatus written = WriteNumber(value); written.Failed())
            return written;
        Took(value, false);
        return tTcStatus::Success;
    }

    tTcStatus GetNumber(Value& value)
    {
        if (!this->Readable())
            return tTcStatus::Forbidden;
        if (this->ServesCache()) {
            value = cached;
            return tTcStatus::Success;
        }
        Value read{};
        if (tTcStatus status = ReadNumber(read); status.Failed())
            return status;
        if (!InRange(read))
            return TakeOutsider(read, value);
        value = read;
        Took(read, true);
        return tTcStatus::Success;
    }

    tTcStatus PeekNumber(Value& value)
    {
        if (!this->Readable())
            return tTcStatus::Forbidden;
        value = cached;
        return tTcStatus::Success;
    }

    // Caches (when caching applies) a value the camera holds now and tells
    // the dependents of every write, but of a read only when it differs from
    // the last value read or written: an unchanged value costs its dependents
    // no traffic. Uncached kinds remember that value for this alone.
    void Took(Value value, bool fromRead)
    {
        bool tell = !fromRead || !lastKnown || value != last;
        last = value;
        lastKnown = true;
        if (this->Caches()) {
            this->cacheValid = true;
            cached = value;
        }
        if (tell)
            this->NotifyChanged();
    }

    Value cached{};

private:
    Value last{};
    bool lastKnown = false;
};
