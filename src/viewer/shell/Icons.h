// The program's icon and toolbar bitmap resources, by their numbers.
#pragma once

#include <QIcon>

namespace orvisto {

// Window icons.
inline constexpr int kIconInfo = 137;
inline constexpr int kIconAttributes = 138;
inline constexpr int kIconLiveView = 139;
inline constexpr int kIconEvents = 143;
inline constexpr int kIconMain = 148;
inline constexpr int kIconHistogram = 149;

// Toolbar bitmaps of the camera list.
inline constexpr int kBitmapInfo = 2;
inline constexpr int kBitmapWrench = 134;
inline constexpr int kBitmapEye = 135;
inline constexpr int kBitmapTwoPeaks = 142;
inline constexpr int kBitmapTarget = 146;
inline constexpr int kBitmapExport = 147;
inline constexpr int kBitmapFilmStrip = 148;

// Null icon for an unknown number.
QIcon WindowIcon(int id);
QIcon ToolbarBitmap(int id);

} // namespace orvisto
