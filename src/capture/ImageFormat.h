// The image formats frames report: which camera pixel formats (GigE Vision
// codes) map onto each, how many bytes a pixel takes, and the significant
// bits a frame of each format carries.
#pragma once

#include <cstdint>

#include "tessra.h"

// The frame format of a camera pixel-format code; false for a code the
// table does not name: such an image must not be shown as anything.
bool TcFindImageFormat(uint32_t pixelFormatCode, eTcImageFormat& format);

// Bytes per pixel times two (YUV 4:1:1 takes one and a half bytes).
uint32_t TcHalfBytesPerPixel(eTcImageFormat format);

// Bytes of a width x height image of this format, in 64 bits; saturates at
// UINT64_MAX rather than wrap for geometry no camera could send.
uint64_t TcImageBytes(eTcImageFormat format, uint32_t width, uint32_t height);

// The significant bits per value in a frame: 8 for the 8-bit formats, the
// sensor's bit depth for the others.
uint32_t TcFrameBitDepth(eTcImageFormat format, uint32_t sensorBitDepth);

// The mosaic phase of a region's first pixel: the sensor's base pattern
// with the column phase (bit 1) flipped for an odd X and the row phase
// (bit 0) for an odd Y.
eTcBayerPattern TcBayerPhase(eTcBayerPattern base, uint32_t regionX, uint32_t regionY);

inline bool TcIsBayer(eTcImageFormat format)
{
    return format == TcFmtBayer8 || format == TcFmtBayer16;
}
