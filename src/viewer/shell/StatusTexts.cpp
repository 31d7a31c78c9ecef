#include "StatusTexts.h"

#include <array>

namespace orvisto {
namespace {

constexpr std::array<const char*, 23> kDescriptions = {
    "No error",
    "Unexpected camera fault",
    "Unexpected fault in Tessra or driver",
    "Camera handle is invalid",
    "Bad parameter to API call",
    "Sequence of API calls is incorrect",
    "Camera or attribute not found",
    "Camera cannot be opened in the specified mode",
    "Camera was unplugged",
    "Setup is invalid (an attribute is invalid)",
    "System/network resources or memory not available",
    "1394 bandwidth not available",
    "Too many frames on queue",
    "Frame buffer is too small",
    "Frame cancelled by user",
    "The data for the frame was lost",
    "Some data in the frame is missing",
    "Timeout during wait",
    "Attribute value is out of the expected range",
    // The trailing blank is part of the text users have always seen.
    "Attribute is not this type (wrong access function) ",
    "Attribute write forbidden at this time",
    "Attribute is not available at this time",
    "Streaming port is blocked by the firewall",
};

struct StringEntry {
    std::uint32_t id;
    const char* text;
};

constexpr std::array<StringEntry, 8> kStrings = {{
    {kIdsReady, "Ready"},
    {kIdsShowInfo, "Show camera's info"},
    {kIdsShowAttributes, "Show camera's attributes"},
    {kIdsShowHistogram, "Show camera's histogram"},
    {kIdsShowLiveView, "Show live view from the camera"},
    {kIdsSeekByAddress, "Seek a camera by using its IP address"},
    {kIdsExportSetup, "Export the camera setup to a text file"},
    {kIdsShowEvents, "Show camera's events"},
}};

} // namespace

const char* ErrorDescription(std::uint32_t code)
{
    return code < kDescriptions.size() ? kDescriptions[code] : "Unknown error";
}

QString ErrorBoxText(const QString& message, std::uint32_t code)
{
    if (code == 0)
        return message;
    return message + QStringLiteral(" : ") + QString::fromUtf8(ErrorDescription(code));
}

QString ErrorBoxText(const char* message, std::uint32_t code)
{
    return ErrorBoxText(QString::fromUtf8(message), code);
}

QString StringResource(std::uint32_t id)
{
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    }
    return {};
}

} // namespace orvisto
