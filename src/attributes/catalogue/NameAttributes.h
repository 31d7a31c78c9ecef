// The camera's names: the model name the maker wrote (0x68, 32 bytes) and
// the user-defined name (0xE8, 16 bytes), which answers the model name
// while it is empty.
#pragma once

#include "attributes/StrAttribute.h"
#include "attributes/gige/GenericString.h"

// "ModelName" (and "CameraName" on a camera whose user-defined name cannot
// be read): the model name up to its first space, read only.
class cTcGigEAttrPartModel : public pTcGigEAttrGenericString {
public:
    static constexpr uint32_t kAddress = 0x68;
    static constexpr uint8_t kCapacity = 32;

    explicit cTcGigEAttrPartModel(pTcRegInterface& registers);

protected:
    // Every space ends the text.
    void AfterRead() override;
};

// "CameraName": the user-defined name, writable. Kept after a read or a
// write, also under monitor access; event 255 makes it read again. Tells
// no one of a change.
class cTcGigEAttrCameraName : public pTcGigEKind<pTcStrAttribute> {
public:
    static constexpr uint32_t kAddress = 0xE8;
    static constexpr uint8_t kCapacity = 16;

    explicit cTcGigEAttrCameraName(pTcRegInterface& registers);

    // OutOfRange for more than 15 characters. The write flag is not tested.
    tTcStatus SetString(const char* text) override;
    // The kept text, else the camera's, else (empty) the model name cut at
    // its first space.
    tTcStatus GetString(const char*& text) override;
    tTcStatus PeekString(const char*& text) override;
    void DisableCache() override {}
};
