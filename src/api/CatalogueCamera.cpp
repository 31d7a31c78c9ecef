/*
 * Answers operations on a camera's named attributes from a catalogue that is built after the
 * camera has opened. AfterOpen leads to BuildCatalogue, which creates the groups, then opens and
 * links the attributes. Operations on a single attribute go through Lookup, which checks the link
 * and availability as asked, while AttrList and AttrExists use the attribute map directly. The
 * caller must hold the camera lock. When a lost camera comes back, OnBack only sets flags, and the
 * next Lookup does the pending work.
 */
#include "api/CatalogueCamera.h"

#include "core/Trace.h"

pTcCatalogueCamera::pTcCatalogueCamera(uint32_t uniqueId) : pTcCamera(uniqueId)
{
    Inherit(attributes.Status());
    Inherit(features.Status());
}

pTcCatalogueCamera::~pTcCatalogueCamera() = default;

// Reports a missing lock but does not refuse the call: the operation goes on regardless.
void pTcCatalogueCamera::CheckLocked() const
{
    if (!IsLocked())
        Report("The camera must be locked!");
}

// Touches no attribute, so it does not need the camera lock; the attributes are opened again
// later, in CatchUp.
void pTcCatalogueCamera::OnBack()
{
    backPending = true;
    connected = true;
}

void pTcCatalogueCamera::CatchUp()
{
    // The exchange reads and clears the flag in one step, so a return signalled while the loop
    // runs is kept for the next call. One attribute's failure does not keep the others from being
    // opened.
    if (backPending.exchange(false))
        attributes.ForEach([](pTcAttribute& attribute) { attribute.OnOpen().Ignore(); });
}

void pTcCatalogueCamera::Invalidate(uint32_t kind)
{
    CheckLocked();
    // Other kinds change nothing here.
    if (kind == kTcEventInvalidateAll)
        attributes.ForEach([](pTcAttribute& attribute) { attribute.Invalidate(); });
}

// ---- Building --------------------------------------------------------------

tTcStatus pTcCatalogueCamera::AfterOpen(tTcStatus result, uint32_t access)
{
    // A failed open keeps its own status, and an open without a catalogue succeeds with no
    // attributes built.
    if (result.Failed() || (access & kTcAccessNoCatalogue))
        return result;
    return BuildCatalogue(access);
}

template <class Visit>
tTcStatus pTcCatalogueCamera::Walk(Visit&& visit)
{
    sTcAttributeCursor cursor;
    // The first failing visit ends the walk and becomes its result. Running out of attributes is
    // the normal end and gives Success, also for an empty map.
    for (tTcStatus more = attributes.First(cursor); more.Ok(); more = attributes.Next(cursor)) {
        tTcStatus result = visit(*cursor.attribute);
        if (result.Failed())
            return result;
    }
    return tTcStatus::Success;
}

tTcStatus pTcCatalogueCamera::BuildCatalogue(uint32_t access)
{
    tTcStatus built = BuildGroups();
    if (built.Failed())
        return built;
    // Every attribute that is reached is opened before the first is linked. Linking is attempted
    // even when opening failed, but the opening failure is the one returned.
    tTcStatus opened = Walk([](pTcAttribute& attribute) { return attribute.OnOpen(); });
    tTcStatus linked = Walk([&](pTcAttribute& attribute) { return attribute.OnLink(attributes); });
    // Another application may change a camera we only watch: no value
    // may come from a cache.
    if (access & TcAccessMonitor)
        attributes.ForEach([](pTcAttribute& attribute) { attribute.DisableCache(); });
    if (opened.Failed())
        return opened;
    if (linked.Failed())
        return linked;
    // Comes last, after both walks, and is skipped when either failed.
    attributes.SetListedOnly();
    return tTcStatus::Success;
}

// ---- Attribute operations --------------------------------------------------

tTcStatus pTcCatalogueCamera::Lookup(const char* name, uint32_t needs, pTcAttribute*& attribute)
{
    CheckLocked();
    // Pending work from a reconnect is done before the search, so the attribute handed out has
    // already been opened again.
    CatchUp();
    if ((needs & kNeedsLink) && !connected)
        return tTcStatus::Unplugged;
    pTcAttribute* found = attributes.Find(name);
    if (!found)
        return tTcStatus::NotFound;
    // Tested last, as it needs the attribute itself: an unknown name gives NotFound, never
    // Unavailable. The output pointer is set only on Success.
    if ((needs & kNeedsAvailable) && !found->IsAvailable())
        return tTcStatus::Unavailable;
    attribute = found;
    return tTcStatus::Success;
}

tTcStatus pTcCatalogueCamera::AttrList(const char* const*& list, uint32_t& count)
{
    CheckLocked();
    if (!connected)
        return tTcStatus::Unplugged;
    // Built at the first call and kept. The terminating null makes even an empty catalogue's list
    // non-empty, so it is not built again.
    if (names.empty()) {
        std::vector<const char*> built;
        built.reserve(attributes.Count() + 1u);
        sTcAttributeCursor cursor;
        for (tTcStatus more = attributes.First(cursor); more.Ok(); more = attributes.Next(cursor))
            built.push_back(cursor.name);
        built.push_back(nullptr);
        // Moved in only when complete: an allocation failure above leaves names empty, and the
        // next call starts over.
        names = std::move(built);
    }
    // The caller gets a pointer into names, which stays owned by this object. The terminator is
    // not counted: three attributes make four entries and a count of 3.
    list = names.data();
    count = static_cast<uint32_t>(names.size() - 1); // the map does not change once built
    return tTcStatus::Success;
}

bool pTcCatalogueCamera::AttrExists(const char* name)
{
    CheckLocked();
    if (!connected)
        return true; // the camera cannot be asked: every name may exist
    return attributes.Exists(name);
}

tTcStatus pTcCatalogueCamera::AttrInfo(const char* name, sTcAttrInfo& info)
{
    pTcAttribute* attribute = nullptr;
    // Availability is not asked for, so an attribute that is currently unavailable can still be
    // described.
    tTcStatus result = Lookup(name, kNeedsLink, attribute);
    if (result.Failed())
        return result;
    info.type = attribute->Type();
    info.flags = attribute->Flags();
    info.category = attribute->Category();
    info.impact = attribute->Impact();
    return tTcStatus::Success;
}

tTcStatus pTcCatalogueCamera::AttrIsAvailable(const char* name, bool& available)
{
    pTcAttribute* attribute = nullptr;
    // Unavailability is the answer here, not an error, so Lookup must not test for it.
    tTcStatus result = Lookup(name, kNeedsLink, attribute);
    if (result.Ok())
        available = attribute->IsAvailable();
    return result;
}

tTcStatus pTcCatalogueCamera::AttrIsValid(const char* name, bool& valid)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    bool invalid = false;
    if (result.Ok())
        result = attribute->IsInvalid(invalid);
    // The attribute reports invalidity, so the answer is inverted; on failure the caller's value
    // stays as it was.
    if (result.Ok())
        valid = !invalid;
    return result;
}

tTcStatus pTcCatalogueCamera::AttrRangeEnum(const char* name, std::string& text)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    const char* joined = nullptr;
    uint32_t length = 0;
    if (result.Ok())
        result = attribute->RangeEnum(joined, length);
    // Copied by length into the caller's string, so the result does not depend on the attribute's
    // buffer afterwards.
    if (result.Ok())
        text.assign(joined, length);
    return result;
}

tTcStatus pTcCatalogueCamera::AttrRangeUint32(const char* name, uint32_t& min, uint32_t& max)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    // Both limits go through locals, so a failed query never leaves the caller with one or both
    // changed.
    uint32_t low = 0, high = 0;
    if (result.Ok())
        result = attribute->RangeUint(low, high);
    if (result.Ok()) {
        min = low;
        max = high;
    }
    return result;
}

tTcStatus pTcCatalogueCamera::AttrRangeFloat32(const char* name, float& min, float& max)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    float low = 0, high = 0;
    if (result.Ok())
        result = attribute->RangeFloat(low, high);
    if (result.Ok()) {
        min = low;
        max = high;
    }
    return result;
}

tTcStatus pTcCatalogueCamera::CommandRun(const char* name)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    // The attribute pointer is set only when Lookup succeeds, so the test must come before the
    // call. The three setters below rely on the same rule.
    return result.Ok() ? attribute->Run() : result;
}

tTcStatus pTcCatalogueCamera::AttrEnumSet(const char* name, const char* text)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    return result.Ok() ? attribute->SetString(text) : result;
}

tTcStatus pTcCatalogueCamera::AttrUint32Set(const char* name, uint32_t value)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    return result.Ok() ? attribute->SetUint(value) : result;
}

tTcStatus pTcCatalogueCamera::AttrFloat32Set(const char* name, float value)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsLink | kNeedsAvailable, attribute);
    return result.Ok() ? attribute->SetFloat(value) : result;
}

// The getters skip the connection test: a lost camera may still answer
// from the cache, and otherwise fails with its session's answer.

tTcStatus pTcCatalogueCamera::AttrEnumGet(const char* name, std::string& text)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsAvailable, attribute);
    const char* got = nullptr;
    if (result.Ok())
        result = attribute->GetString(got);
    // A null string from a successful read becomes an empty one, since assigning a null pointer to
    // std::string is undefined.
    if (result.Ok())
        text = got ? got : "";
    return result;
}

tTcStatus pTcCatalogueCamera::AttrUint32Get(const char* name, uint32_t& value)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsAvailable, attribute);
    uint32_t got = 0;
    if (result.Ok())
        result = attribute->GetUint(got);
    // The caller's value changes only on success, as in the other getters.
    if (result.Ok())
        value = got;
    return result;
}

tTcStatus pTcCatalogueCamera::AttrFloat32Get(const char* name, float& value)
{
    pTcAttribute* attribute = nullptr;
    tTcStatus result = Lookup(name, kNeedsAvailable, attribute);
    float got = 0;
    if (result.Ok())
        result = attribute->GetFloat(got);
    if (result.Ok())
        value = got;
    return result;
}
