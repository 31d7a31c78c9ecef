// Saving a frame as a TIFF file through libtiff.
#pragma once

#include <QString>

#include <tessra.h>

namespace orvisto {

// Writes the frame (its own samples, see TiffPixels) to `path`: into a
// temporary file beside it that replaces the target only once complete, so a
// failed save keeps the old file. False when nothing was saved.
bool SaveFrameAsTiff(const sTcFrame& frame, const QString& path);

} // namespace orvisto
