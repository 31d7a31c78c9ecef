// Texts the viewer shows: status-code descriptions for the error box, and
// the string table of status-bar prompts.
#pragma once

#include <QString>

#include <cstdint>

namespace orvisto {

// Description of a public status code; "Unknown error" above 22.
// Untranslated: the error box translates it.
const char* ErrorDescription(std::uint32_t code);
// The error box text: the message alone for code 0, else
// message " : " description.
QString ErrorBoxText(const QString& message, std::uint32_t code);
QString ErrorBoxText(const char* message, std::uint32_t code);

// String table ids used in the status bar.
inline constexpr std::uint32_t kIdsReady = 57345;
inline constexpr std::uint32_t kIdsShowInfo = 61241;
inline constexpr std::uint32_t kIdsShowAttributes = 61242;
inline constexpr std::uint32_t kIdsShowHistogram = 61243;
inline constexpr std::uint32_t kIdsShowLiveView = 61244;
inline constexpr std::uint32_t kIdsSeekByAddress = 61265;
inline constexpr std::uint32_t kIdsExportSetup = 61266;
inline constexpr std::uint32_t kIdsShowEvents = 61267;

// The text of a string table id; empty when unknown.
QString StringResource(std::uint32_t id);

} // namespace orvisto
