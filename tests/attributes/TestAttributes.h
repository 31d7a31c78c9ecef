// Small attribute kinds for tests: values held in memory with the checks a
// register kind makes (access flag, range, entry), and a probe that writes
// down what reaches it.
#pragma once

#include <string>
#include <vector>

#include "attributes/CmdAttribute.h"
#include "attributes/EnumAttribute.h"
#include "attributes/Feature.h"
#include "attributes/FloatAttribute.h"
#include "attributes/PolyAttribute.h"
#include "attributes/StrAttribute.h"
#include "attributes/UintAttribute.h"

namespace tctest {

// What reached the probes, in order, as "Operation Label" lines.
using tJournal = std::vector<std::string>;

// Gives tests attributes without registers: the memory classes answer gets and sets from a value
// they hold, and a refused set leaves that value as it was. NeedFlag turns a missing access flag
// into Forbidden for the kinds that ask it. MemoryUint tells its dependents of each successful
// set, whereas a Probe does so when the test calls Write. Probe and JournalFeature append to a
// journal they hold by reference, so it must outlive them, and sharing one shows the order in
// which calls reached them.
inline tTcStatus NeedFlag(const pTcAttribute& attribute, uint32_t flag)
{
    return (attribute.Flags() & flag) ? tTcStatus::Success : tTcStatus::Forbidden;
}

class MemoryUint : public pTcUintAttribute {
public:
    MemoryUint(uint32_t flags, uint32_t min, uint32_t max, uint32_t initial,
               const char* category = "/Test", const char* impact = nullptr)
        : pTcUintAttribute(flags, category, impact), value(initial)
    {
        // The limits are members of the base class, so they are assigned here and not in the
        // initialiser list. Both ends are allowed values.
        minimum = min;
        maximum = max;
    }
    tTcStatus GetUint(uint32_t& out) override
    {
        tTcStatus result = NeedFlag(*this, TcFlagRead);
        // On Forbidden the caller's variable stays untouched.
        if (result.Ok())
            out = value;
        return result;
    }
    tTcStatus SetUint(uint32_t in) override
    {
        // Access is settled before range, so a read-only attribute answers Forbidden even for a
        // value outside its limits.
        tTcStatus result = NeedFlag(*this, TcFlagWrite);
        if (result.Ok() && (in < minimum || in > maximum))
            result = tTcStatus::OutOfRange;
        if (result.Ok()) {
            value = in;
            // Follows the assignment so that a dependent reading the attribute during the notice
            // sees the new value. A set to the value already held notifies too.
            NotifyChanged();
        }
        return result;
    }
    uint32_t value;
};

// Checks a set against the range only; the flags are handed to the base class and do not decide an
// answer here.
class MemoryFloat : public pTcFloatAttribute {
public:
    MemoryFloat(uint32_t flags, float min, float max, float initial)
        : pTcFloatAttribute(flags, "/Test"), value(initial)
    {
        minimum = min;
        maximum = max;
    }
    tTcStatus GetFloat(float& out) override
    {
        out = value;
        return tTcStatus::Success;
    }
    tTcStatus SetFloat(float in) override
    {
        if (in < minimum || in > maximum)
            return tTcStatus::OutOfRange;
        value = in;
        return tTcStatus::Success;
    }
    float value;
};

class MemoryString : public pTcStrAttribute {
public:
    MemoryString(uint32_t flags, const char* initial) : pTcStrAttribute(flags, "/Info")
    {
        text = initial;
    }
    tTcStatus GetString(const char*& out) override
    {
        // Points into the stored text, so the pointer is good only until the next successful set
        // or the end of the attribute.
        out = text.c_str();
        return tTcStatus::Success;
    }
    tTcStatus SetString(const char* in) override
    {
        tTcStatus result = NeedFlag(*this, TcFlagWrite);
        if (result.Ok())
            text = in;
        return result;
    }
};

// Set by entry name or value; answers both.
class MemoryEnum : public pTcEnumAttribute {
public:
    struct Entry {
        uint32_t value;
        const char* name;
    };
    // The initial value is not checked against the table. Without a matching entry GetUint still
    // gives the number, while GetString answers whatever the name lookup reports.
    MemoryEnum(std::vector<Entry> table, uint32_t initial, const char* impact = nullptr)
        : pTcEnumAttribute(TcFlagRead | TcFlagWrite, "/ImageFormat", impact), value(initial)
    {
        for (const Entry& entry : table)
            Inherit(entries.Add(entry.value, entry.name));
    }
    tTcStatus SetString(const char* name) override
    {
        uint32_t found = 0;
        // The lookup is the check: a name without an entry fails here, and the value stays as it
        // was.
        tTcStatus result = entries.ValueOf(name, found);
        if (result.Ok())
            value = found;
        return result;
    }
    tTcStatus SetUint(uint32_t in) override
    {
        const char* name = nullptr;
        // The name found is not used; looking it up proves that the number has an entry.
        tTcStatus result = entries.NameOf(in, name);
        if (result.Ok())
            value = in;
        return result;
    }
    tTcStatus GetString(const char*& name) override { return entries.NameOf(value, name); }
    tTcStatus GetUint(uint32_t& out) override
    {
        out = value;
        return tTcStatus::Success;
    }
    uint32_t value;
};

// Each Run succeeds and adds one, so the count shows how many calls got through to the command.
class CountingCommand : public pTcCmdAttribute {
public:
    CountingCommand() : pTcCmdAttribute(TcFlagWrite, "/Acquisition") {}
    tTcStatus Run() override
    {
        ++runs;
        return tTcStatus::Success;
    }
    int runs = 0;
};

// A polymorphic attribute whose type and limits the test settles.
class SettlingPoly : public pTcPolyAttribute {
public:
    SettlingPoly() : pTcPolyAttribute(TcFlagRead, "/Test")
    {
        // Limits for both number types and two entries are in place from the start, so a test can
        // settle on a type without preparing anything else.
        minimumUint = 2;
        maximumUint = 20;
        minimumFloat = 0.5f;
        maximumFloat = 1.5f;
        Inherit(entries.Add(7, "Seven"));
        Inherit(entries.Add(9, "Nine"));
    }
    void SettleAs(uint32_t type) { SetType(type); }
};

// Writes down every notification and walk that reaches it; its answers to
// the walks and to IsInvalid, and whether it is listed, are the test's.
class Probe : public pTcUintAttribute {
public:
    Probe(const char* probeLabel, tJournal& probeJournal)
        : pTcUintAttribute(TcFlagRead, "/Test"), label(probeLabel), journal(probeJournal)
    {
    }
    bool IsListed() const override { return listed; }
    tTcStatus OnOpen() override { return Note("OnOpen", openAnswer); }
    tTcStatus OnLink(cTcAttributeMap&) override { return Note("OnLink", linkAnswer); }
    // This call has no status to return, so Note gets an empty one and its answer is dropped
    // explicitly.
    void Invalidate() override { Note("Invalidate", {}).Ignore(); }
    void DisableCache() override { Note("DisableCache", {}).Ignore(); }
    tTcStatus IsInvalid(bool& isInvalid) override
    {
        // Leaves no line in the journal, and fills in the flag even when the answer is a failure.
        isInvalid = invalid;
        return invalidAnswer;
    }
    void OnDependencyChanged(uint32_t tag, pTcAttribute& changed) override
    {
        // The cast is not checked at run time, so a probe may depend only on other probes. With
        // labels A and B a line reads "Changed B tag 2 by A".
        journal.push_back("Changed " + std::string(label) + " tag " + std::to_string(tag) + " by " +
                          static_cast<Probe&>(changed).label);
    }
    // A kind's successful write.
    void Write() { NotifyChanged(); }

    // Only the pointer is kept, so the label must live as long as the probe, as a string literal
    // does.
    const char* label;
    tJournal& journal;
    bool listed = true;
    bool invalid = false;
    tTcStatus invalidAnswer;
    tTcStatus openAnswer;
    tTcStatus linkAnswer;

private:
    // Writes the line before answering, so a call the test makes fail is still on record.
    tTcStatus Note(const char* what, tTcStatus answer)
    {
        journal.push_back(std::string(what) + " " + label);
        return answer;
    }
};

// Given the same journal as the probes, it shows whether the feature or a dependent heard of a
// change first. The changed attribute must be a Probe here too.
class JournalFeature : public pTcFeature {
public:
    explicit JournalFeature(tJournal& featureJournal) : journal(featureJournal) {}
    void OnAttributeChanged(pTcAttribute& changed) override
    {
        journal.push_back("Feature heard " + std::string(static_cast<Probe&>(changed).label));
    }
    tJournal& journal;
};

} // namespace tctest
