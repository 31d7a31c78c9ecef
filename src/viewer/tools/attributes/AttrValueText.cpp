/*
 * Reads a camera attribute and turns it into display text. FormatAttrValue picks the library
 * getter by attribute type; strings and enumerations go through ReadText, which also serves
 * ReadRangeText by taking the library function as a parameter. When a read fails, the caller's
 * text keeps its old content.
 */
#include "AttrValueText.h"

#include <cstring>
#include <vector>

#include "ValueText.h"

namespace orvisto {

namespace {

using TextExport = eTcError (*)(hTcCamera, const char*, char*, std::uint32_t, std::uint32_t*);

// The text ends at the buffer's end whatever the library wrote.
eTcError ReadText(TextExport read, hTcCamera camera, const char* name, std::uint32_t size,
                  QString& text)
{
    std::vector<char> buffer(size, '\0');
    const eTcError result = read(camera, name, buffer.data(), size, nullptr);
    // strnlen stops at the first zero or at the buffer's size: 256 bytes without a terminator give
    // 256 characters, and nothing beyond is read.
    if (result == TcErrNone)
        text = QString::fromLatin1(buffer.data(),
                                   static_cast<qsizetype>(strnlen(buffer.data(), buffer.size())));
    return result;
}

} // namespace

eTcError ReadAttrText(hTcCamera camera, const char* name, std::uint32_t size, QString& text)
{
    return ReadText(TcAttrStringGet, camera, name, size, text);
}

eTcError ReadRangeText(hTcCamera camera, const char* name, std::uint32_t size, QString& text)
{
    return ReadText(TcAttrRangeEnum, camera, name, size, text);
}

bool FormatAttrValue(hTcCamera camera, const char* name, const sTcAttrInfo& info, QString& text)
{
    // Tested before the type, so an unreadable attribute causes no camera read and counts as
    // success.
    if (!(info.flags & TcFlagRead)) {
        text = QStringLiteral("N/A");
        return true;
    }
    switch (info.type) {
    case TcAttrTypeString:
    case TcAttrTypeEnum:
        return ReadAttrText(camera, name, 256, text) == TcErrNone;
    case TcAttrTypeUint32: {
        std::uint32_t value = 0;
        if (TcAttrUint32Get(camera, name, &value) != TcErrNone)
            return false;
        text = UnsignedText(value);
        return true;
    }
    case TcAttrTypeFloat32: {
        float value = 0.0f;
        if (TcAttrFloat32Get(camera, name, &value) != TcErrNone)
            return false;
        text = FloatTreeText(value);
        return true;
    }
    default:
        // Drops whatever text the caller passed in; nothing was read, so nothing can have failed.
        text.clear();
        return true;
    }
}

} // namespace orvisto
