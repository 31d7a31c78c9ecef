#include "SetupFile.h"

#include <QSaveFile>

#include <array>
#include <cstring>

namespace orvisto {
namespace {

constexpr std::uint32_t kValueCapacity = 128;

// A text read into a bounded buffer; the camera's bytes are not trusted to
// end or to stay on one line.
using TextGetter = eTcError (*)(hTcCamera, const char*, char*, std::uint32_t, std::uint32_t*);

bool ReadText(TextGetter get, hTcCamera handle, const char* name, QByteArray& value)
{
    std::array<char, kValueCapacity> buffer{};
    if (get(handle, name, buffer.data(), kValueCapacity, nullptr) != TcErrNone)
        return false;
    buffer.back() = '\0';
    value = QByteArray(buffer.data(), static_cast<qsizetype>(std::strlen(buffer.data())));
    // A line break inside a value would forge a line of its own.
    for (char& c : value) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return true;
}

} // namespace

bool SetupValue(hTcCamera handle, const char* name, QByteArray& value)
{
    sTcAttrInfo info{};
    if (TcAttrInfo(handle, name, &info) != TcErrNone)
        return false;
    switch (info.type) {
    case TcAttrTypeString:
        return ReadText(TcAttrStringGet, handle, name, value);
    case TcAttrTypeEnum:
        return ReadText(TcAttrEnumGet, handle, name, value);
    case TcAttrTypeUint32: {
        std::uint32_t number = 0;
        if (TcAttrUint32Get(handle, name, &number) != TcErrNone)
            return false;
        value = QByteArray::number(number);
        return true;
    }
    case TcAttrTypeFloat32: {
        float number = 0;
        if (TcAttrFloat32Get(handle, name, &number) != TcErrNone)
            return false;
        // QString::asprintf writes "%g" in the C locale whatever the user's is.
        value = QString::asprintf("%g", static_cast<double>(number)).toLatin1();
        return true;
    }
    default:
        return false; // commands and unknown kinds have no value
    }
}

bool SetupText(hTcCamera handle, QByteArray& text)
{
    const char* const* names = nullptr;
    std::uint32_t count = 0;
    if (TcAttrList(handle, &names, &count) != TcErrNone || (count > 0 && !names))
        return false;
    text.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        QByteArray value;
        if (!names[i] || !SetupValue(handle, names[i], value))
            continue;
        text += names[i];
        text += " = ";
        text += value;
        text += '\n';
    }
    return true;
}

bool WriteSetupFile(hTcCamera handle, const QString& path)
{
    QByteArray text;
    if (!SetupText(handle, text))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace orvisto
