// What a write touches besides its own attribute, from the attribute's
// impact text (category paths joined by commas, or none).
#pragma once

#include <QStringList>

namespace orvisto {

// True when the text names an image category anywhere ("/ImageFormat",
// "/ImageMode" ...) or is exactly "/": the live view must stop for the write.
bool ImpactsImage(const char* impact);

// The category paths to read again. A part that is not a path (no leading
// "/") stands for the written attribute's own category.
QStringList ImpactPaths(const char* impact, const char* ownCategory);

} // namespace orvisto
