// "PixelFormat": the GigE Vision pixel-format codes the camera
// offers, from the inquiry registers 0x12100 (A) and 0x12104 (B) and the
// sensor's bit depth, which picks the code of the 16-bit and 48-bit
// formats. Several entries may share a name ("Bayer8", "Bayer16"): a set by
// name takes the first, a set by value picks the exact code.
#pragma once

#include "attributes/gige/GenericEnum.h"

class cTcGigEAttrPixelType : public pTcGigEAttrGenericEnum {
public:
    static constexpr uint32_t kRegister = 0x12120;
    static constexpr uint32_t kInquiryA = 0x12100;
    static constexpr uint32_t kInquiryB = 0x12104;

    // A failing inquiry read becomes the status; nothing offered leaves the
    // enumeration empty.
    cTcGigEAttrPixelType(pTcRegInterface& registers, uint32_t bitDepth);
};
