// Attribute exports: each reaches the camera's attribute operation through
// the uniform per-camera call.
#include <cstring>
#include <string>

#include "api/CameraCall.h"

namespace {

// Copies at most bufferSize - 1 characters and always terminates; a longer
// value is cut without an error. The full length goes to size.
tTcStatus CopyCut(const std::string& text, char* buffer, uint32_t bufferSize, uint32_t* size)
{
    // Set before either outcome, so the length, without the terminator, reaches the caller even
    // when the call is refused or the text is cut.
    if (size)
        *size = static_cast<uint32_t>(text.size());
    // Must come before the subtraction below: with bufferSize 0, bufferSize - 1 would wrap to
    // 4294967295 and the limit would be gone.
    if (bufferSize == 0)
        return tTcStatus::BadParameter;
    // A text of 7 characters with bufferSize 5 copies 4, puts the terminator at index 4 and still
    // reports 7, so a caller detects a cut by size >= bufferSize.
    size_t copied = std::min<size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return tTcStatus::Success;
}

// Copies the whole text or nothing: BadParameter when it and its terminator
// do not fit.
tTcStatus CopyWhole(const std::string& text, char* buffer, uint32_t bufferSize, uint32_t* size)
{
    // Written before the fit test, so a refused caller learns the length; it must allocate one
    // byte more for the terminator.
    if (size)
        *size = static_cast<uint32_t>(text.size());
    // A text of 7 characters needs bufferSize 8; with 7 the buffer is left untouched. Size 0 is
    // refused even for an empty text.
    if (text.size() + 1 > bufferSize)
        return tTcStatus::BadParameter;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return tTcStatus::Success;
}

// A buffer of size 0 may be null: the call then only reports the size.
const void* SizedBuffer(const char* buffer, uint32_t bufferSize)
{
    // The literal only gives the argument list a non-null pointer. Nothing writes to it: the
    // lambdas use the caller's own buffer, and both copy helpers return before touching that when
    // the size is 0.
    return bufferSize == 0 ? "" : buffer;
}

// Answers TcErrNone for "yes", the given code for "no", else the folded
// failure.
template <class Query>
eTcError YesOrNo(hTcCamera camera, const char* name, eTcError no, Query&& query)
{
    // The query answers twice: its status says whether the question could be decided, and this
    // flag, filled by reference, holds the answer.
    bool yes = false;
    eTcError result =
        TcCameraCall(camera, {name}, [&](pTcCamera& held) { return query(held, yes); });
    // Tested first, because after a failure the flag may still be the initial false and would pass
    // for a real "no".
    if (result != TcErrNone)
        return result;
    return yes ? TcErrNone : no;
}

} // namespace

extern "C" {

eTcError TcAttrList(hTcCamera camera, const char* const** list, uint32_t* length)
{
    return TcCameraCall(camera, {list, length},
                        [&](pTcCamera& held) { return held.AttrList(*list, *length); });
}

eTcError TcAttrExists(hTcCamera camera, const char* name)
{
    // TcErrNone or TcErrNotFound, besides the refusals of every per-camera
    // call.
    cTcCameraHold hold(camera);
    // The hold is a local of the whole function, so it outlives the locked call below.
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    if (!name)
        return TcErrBadParameter;
    // AttrExists returns a bool, which the lambda turns into a status for TcLockedCall.
    tTcStatus exists = TcLockedCall(hold.Camera(), [&](pTcCamera& held) -> tTcStatus {
        return held.AttrExists(name) ? tTcStatus::Success : tTcStatus::NotFound;
    });
    // Not folded: whatever keeps the status from being Ok comes out as TcErrNotFound.
    return exists.Ok() ? TcErrNone : TcErrNotFound;
}

eTcError TcAttrInfo(hTcCamera camera, const char* name, sTcAttrInfo* info)
{
    return TcCameraCall(camera, {name, info},
                        [&](pTcCamera& held) { return held.AttrInfo(name, *info); });
}

eTcError TcAttrIsAvailable(hTcCamera camera, const char* name)
{
    return YesOrNo(camera, name, TcErrUnavailable,
                   [&](pTcCamera& held, bool& yes) { return held.AttrIsAvailable(name, yes); });
}

eTcError TcAttrIsValid(hTcCamera camera, const char* name)
{
    return YesOrNo(camera, name, TcErrOutOfRange,
                   [&](pTcCamera& held, bool& yes) { return held.AttrIsValid(name, yes); });
}

eTcError TcAttrRangeEnum(hTcCamera camera, const char* name, char* buffer, uint32_t bufferSize,
                         uint32_t* size)
{
    // The text is built in a local string and copied only on success. A list that does not fit is
    // refused whole, unlike the values of TcAttrStringGet, which are cut.
    return TcCameraCall(camera, {name, SizedBuffer(buffer, bufferSize)}, [&](pTcCamera& held) {
        std::string text;
        tTcStatus result = held.AttrRangeEnum(name, text);
        return result.Failed() ? result : CopyWhole(text, buffer, bufferSize, size);
    });
}

eTcError TcAttrRangeUint32(hTcCamera camera, const char* name, uint32_t* min, uint32_t* max)
{
    return TcCameraCall(camera, {name, min, max},
                        [&](pTcCamera& held) { return held.AttrRangeUint32(name, *min, *max); });
}

eTcError TcAttrRangeFloat32(hTcCamera camera, const char* name, float* min, float* max)
{
    return TcCameraCall(camera, {name, min, max},
                        [&](pTcCamera& held) { return held.AttrRangeFloat32(name, *min, *max); });
}

eTcError TcCommandRun(hTcCamera camera, const char* name)
{
    return TcCameraCall(camera, {name}, [&](pTcCamera& held) { return held.CommandRun(name); });
}

eTcError TcAttrStringGet(hTcCamera camera, const char* name, char* buffer, uint32_t bufferSize,
                         uint32_t* size)
{
    return TcCameraCall(camera, {name, SizedBuffer(buffer, bufferSize)}, [&](pTcCamera& held) {
        std::string text;
        // Strings and enumerations share this operation, so no type is told apart here.
        tTcStatus result = held.AttrEnumGet(name, text);
        return result.Failed() ? result : CopyCut(text, buffer, bufferSize, size);
    });
}

eTcError TcAttrStringSet(hTcCamera camera, const char* name, const char* value)
{
    return TcCameraCall(camera, {name, value},
                        [&](pTcCamera& held) { return held.AttrEnumSet(name, value); });
}

// One entry point each with the string calls.
eTcError TcAttrEnumGet(hTcCamera, const char*, char*, uint32_t, uint32_t*)
    __attribute__((alias("TcAttrStringGet")));
// An alias binds to a symbol defined in the same translation unit, so its target must stay in this
// file with C linkage, and both signatures must change together.
eTcError TcAttrEnumSet(hTcCamera, const char*, const char*)
    __attribute__((alias("TcAttrStringSet")));

eTcError TcAttrUint32Get(hTcCamera camera, const char* name, uint32_t* value)
{
    return TcCameraCall(camera, {name, value},
                        [&](pTcCamera& held) { return held.AttrUint32Get(name, *value); });
}

eTcError TcAttrUint32Set(hTcCamera camera, const char* name, uint32_t value)
{
    // Only pointers go into the list; value is passed on as it is, 0 included, with no range test
    // at this level.
    return TcCameraCall(camera, {name},
                        [&](pTcCamera& held) { return held.AttrUint32Set(name, value); });
}

eTcError TcAttrFloat32Get(hTcCamera camera, const char* name, float* value)
{
    return TcCameraCall(camera, {name, value},
                        [&](pTcCamera& held) { return held.AttrFloat32Get(name, *value); });
}

eTcError TcAttrFloat32Set(hTcCamera camera, const char* name, float value)
{
    return TcCameraCall(camera, {name},
                        [&](pTcCamera& held) { return held.AttrFloat32Set(name, value); });
}

} // extern "C"
