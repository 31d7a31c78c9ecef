/*
 * Moves attribute values between the library's typed calls and text or JSON, choosing the call by
 * the type in the attribute's info. ReadValue fills an sValue whose type says which member is
 * meaningful, and ValueText and WriteValue switch on that same type. WriteValueText goes the other
 * way, parsing numbers locally before anything is sent to the camera. A type without a case gives
 * TcErrWrongType on reads and writes, null in JSON and an empty range.
 */
#include "AttributeValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Arguments.h"

namespace cli {

namespace {

using tTextGetter = eTcError (*)(hTcCamera, const char*, char*, uint32_t, uint32_t*);

// Reads a text of any length: a first try, then again with the size the
// library reported when the text did not fit.
eTcError ReadText(tTextGetter get, hTcCamera camera, const char* name, std::string& text)
{
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t size = 0;
        eTcError status =
            get(camera, name, buffer.data(), static_cast<uint32_t>(buffer.size()), &size);
        // BadParameter is let through because it may mean the buffer was too small; other failures
        // are final.
        if (status != TcErrNone && status != TcErrBadParameter)
            return status;
        if (status == TcErrNone && size < buffer.size()) {
            text.assign(buffer.data(), size);
            return TcErrNone;
        }
        // One more than the text for its terminator: a 300-character text fails in 256 bytes, then
        // fits in 301.
        buffer.resize(size + 1);
    }
    // Two tries bound the loop, even if the text grows between the calls.
    return TcErrInternalFault;
}

eTcError RangeEnumText(hTcCamera camera, const char* name, std::string& text)
{
    return ReadText(TcAttrRangeEnum, camera, name, text);
}

std::string FloatText(float value)
{
    char text[32];
    // Seven digits show every float a camera setting holds without noise.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan" without setting errno, so finiteness is tested separately.
    // Unlike ParseUint32, value may already be overwritten when this returns false.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

} // namespace

eTcError ReadValue(hTcCamera camera, const char* name, const sTcAttrInfo& info, sValue& value)
{
    // Filled apart from the caller's value, which is replaced only once the read has succeeded.
    sValue read;
    read.type = info.type;
    eTcError status = TcErrWrongType;
    switch (info.type) {
    case TcAttrTypeUint32:
        status = TcAttrUint32Get(camera, name, &read.number);
        break;
    case TcAttrTypeFloat32:
        status = TcAttrFloat32Get(camera, name, &read.real);
        break;
    case TcAttrTypeEnum:
        status = ReadText(TcAttrEnumGet, camera, name, read.text);
        break;
    case TcAttrTypeString:
        status = ReadText(TcAttrStringGet, camera, name, read.text);
        break;
    default:
        break;
    }
    if (status == TcErrNone)
        value = std::move(read);
    return status;
}

std::string ValueText(const sValue& value)
{
    switch (value.type) {
    case TcAttrTypeUint32:
        return std::to_string(value.number);
    case TcAttrTypeFloat32:
        return FloatText(value.real);
    // Enumerations and strings. An unknown type also ends here and gives its text, empty by
    // default.
    default:
        return value.text;
    }
}

void WriteValue(JsonWriter& json, const sValue& value)
{
    switch (value.type) {
    case TcAttrTypeUint32:
        json.Number(value.number);
        break;
    case TcAttrTypeFloat32:
        json.Float32(value.real);
        break;
    case TcAttrTypeEnum:
    case TcAttrTypeString:
        json.String(value.text);
        break;
    default:
        json.Null();
        break;
    }
}

eTcError ReadValueText(hTcCamera camera, const char* name, const sTcAttrInfo& info,
                       std::string& text)
{
    sValue value;
    const eTcError status = ReadValue(camera, name, info, value);
    if (status == TcErrNone)
        text = ValueText(value);
    return status;
}

eTcError WriteValueText(hTcCamera camera, const char* name, const sTcAttrInfo& info,
                        const std::string& text)
{
    switch (info.type) {
    case TcAttrTypeUint32: {
        uint32_t value = 0;
        // A number that does not parse never reaches the camera. Enumeration and string texts are
        // passed on as they are, leaving their check to the library.
        if (!ParseUint32(text, value))
            return TcErrBadParameter;
        return TcAttrUint32Set(camera, name, value);
    }
    case TcAttrTypeFloat32: {
        float value = 0;
        if (!ParseFloat(text, value))
            return TcErrBadParameter;
        return TcAttrFloat32Set(camera, name, value);
    }
    case TcAttrTypeEnum:
        return TcAttrEnumSet(camera, name, text.c_str());
    case TcAttrTypeString:
        return TcAttrStringSet(camera, name, text.c_str());
    default:
        return TcErrWrongType;
    }
}

std::string RangeText(hTcCamera camera, const char* name, const sTcAttrInfo& info)
{
    switch (info.type) {
    case TcAttrTypeUint32: {
        uint32_t min = 0;
        uint32_t max = 0;
        if (TcAttrRangeUint32(camera, name, &min, &max) == TcErrNone)
            return std::to_string(min) + " to " + std::to_string(max);
        break;
    }
    case TcAttrTypeFloat32: {
        float min = 0;
        float max = 0;
        if (TcAttrRangeFloat32(camera, name, &min, &max) == TcErrNone)
            return FloatText(min) + " to " + FloatText(max);
        break;
    }
    case TcAttrTypeEnum: {
        std::string names;
        if (RangeEnumText(camera, name, names) != TcErrNone)
            break;
        // Puts a space after each comma: in "Mono8,Bayer8" the comma is at 5, the space goes in at
        // 6 and the search resumes at 7, past it.
        for (size_t comma = names.find(','); comma != std::string::npos;
             comma = names.find(',', comma + 2))
            names.insert(comma + 1, " ");
        return "one of " + names;
        break;
    }
    default:
        break;
    }
    // A failed range query ends here too, so callers cannot tell it from a type that has no range.
    return {};
}

} // namespace cli
