// Saving grabbed frames as files: TIFF, or binary PNM (.pgm grey, .ppm
// colour), named after the camera's frame count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessra.h"

namespace cli {

enum class eFileFormat { Tiff, Pnm };

// A complete frame copied out of the library's hands; frame.ImageBuffer
// points into bytes.
struct sGrabbed {
    sTcFrame frame;
    std::vector<uint8_t> bytes;
};

// Writes the frame into DIRECTORY as frame-COUNT.tif (or .pgm/.ppm); its
// file name in `name`. False (reported) when it cannot be converted or
// written.
bool SaveFrame(const sGrabbed& grabbed, const std::string& directory, eFileFormat format,
               std::string& name);

// Like mkdir -p; false (reported) when one cannot be made.
bool MakeDirectories(const std::string& path);

} // namespace cli
