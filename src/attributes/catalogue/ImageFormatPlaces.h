// Where the image format and mode attributes live: their categories, the
// impact lists that tell the application what a write changes, and the
// camera's validity registers.
#pragma once

#include "attributes/gige/GigEKind.h"

inline constexpr const char* kTcImageFormat = "/ImageFormat";
inline constexpr const char* kTcImageRegion = "/ImageFormat/ROI";
inline constexpr const char* kTcImageMode = "/ImageMode";

inline constexpr const char* kTcPixelFormatImpact =
    "/ImageFormat,/ImageMode,/GigE/StreamHold,/Acquisition/Trigger";
inline constexpr const char* kTcGeometryImpact = "/ImageFormat,/ImageMode,/GigE/StreamHold";
inline constexpr const char* kTcOffsetImpact = "/ImageFormat,/ImageMode";

// Bit 0: "PixelFormat"; bit 1: the region.
inline constexpr uint32_t kTcImageFormatInvalid = 0x12010;
// Bit 0: "BinningX"; bit 1: "BinningY".
inline constexpr uint32_t kTcImageModeInvalid = 0x11010;

// A whole register, read and written (flags 3).
inline sTcGigEPlace TcGeometryPlace(pTcRegInterface& registers, uint32_t address,
                                    const char* category, const char* impact,
                                    sTcValidityBit validity)
{
    return TcRegisterPlace(registers, address, 0, TcFlagRead | TcFlagWrite, category, impact,
                           validity);
}
