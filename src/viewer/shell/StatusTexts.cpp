/*
 * Turns status codes and string ids into user-visible text through two constant tables. The
 * entries are only marked for translation and stay English; Translated looks them up at each use,
 * so the tables can be constexpr and still follow the translator installed at that moment. Status
 * codes index their table directly, while prompts are searched by id.
 */
#include "StatusTexts.h"

#include <QCoreApplication>

#include <array>

namespace orvisto {
namespace {

// The position is the status code: entry 0 is "No error", entry 17 the timeout, entry 22 the
// firewall text. Inserting or removing a line in the middle would give each later code the wrong
// description.
constexpr std::array<const char*, 23> kDescriptions = {
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "No error"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Unexpected camera fault"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Unexpected fault in Tessra or driver"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Camera handle is invalid"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Bad parameter to API call"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Sequence of API calls is incorrect"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Camera or attribute not found"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Camera cannot be opened in the specified mode"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Camera was unplugged"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Setup is invalid (an attribute is invalid)"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "System/network resources or memory not available"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "1394 bandwidth not available"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Too many frames on queue"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Frame buffer is too small"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Frame cancelled by user"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "The data for the frame was lost"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Some data in the frame is missing"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Timeout during wait"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Attribute value is out of the expected range"),
    // The trailing blank is part of the text users have always seen.
    QT_TRANSLATE_NOOP("orvisto::StatusTexts",
                      "Attribute is not this type (wrong access function) "),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Attribute write forbidden at this time"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Attribute is not available at this time"),
    QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Streaming port is blocked by the firewall"),
};

// Pairs an id with its untranslated text. The ids have gaps (57345, then 61241 to 61244, then
// 61265 to 61267), so they can't serve as an index.
struct StringEntry {
    std::uint32_t id;
    const char* text;
};

constexpr std::array<StringEntry, 8> kStrings = {{
    {kIdsReady, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Ready")},
    {kIdsShowInfo, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Show camera's info")},
    {kIdsShowAttributes, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Show camera's attributes")},
    {kIdsShowHistogram, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Show camera's histogram")},
    {kIdsShowLiveView, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Show live view from the camera")},
    {kIdsSeekByAddress,
     QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Seek a camera by using its IP address")},
    {kIdsExportSetup,
     QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Export the camera setup to a text file")},
    {kIdsShowEvents, QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Show camera's events")},
}};

// The visible form of a text marked in the tables above.
QString Translated(const char* text)
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks exactly; otherwise the lookup
    // finds nothing and the English source text comes back.
    return QCoreApplication::translate("orvisto::StatusTexts", text);
}

} // namespace

const char* ErrorDescription(std::uint32_t code)
{
    // The code is unsigned, so the upper bound is the only check needed: 22 is the last described
    // code, and 23 or a negative status converted to unsigned gives "Unknown error".
    return code < kDescriptions.size() ? kDescriptions[code]
                                       : QT_TRANSLATE_NOOP("orvisto::StatusTexts", "Unknown error");
}

QString ErrorBoxText(const QString& message, std::uint32_t code)
{
    // Without this, code 0 would append "No error" to the message. With "Open failed" and code 8
    // the result is "Open failed : Camera was unplugged".
    if (code == 0)
        return message;
    return message + QStringLiteral(" : ") + Translated(ErrorDescription(code));
}

QString ErrorBoxText(const char* message, std::uint32_t code)
{
    return ErrorBoxText(QString::fromUtf8(message), code);
}

QString StringResource(std::uint32_t id)
{
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id)
            return Translated(entry.text);
    }
    // An unknown id yields a null QString, for which isEmpty() is true.
    return {};
}

} // namespace orvisto
