// The attributes of a trigger feature. Each trigger has a register block:
// its base register says whether the trigger has an event and a delay; the
// block holds the source and event inquiries and settings and the delay.
#pragma once

#include "attributes/gige/Commands.h"
#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"

// Offsets inside a trigger block.
inline constexpr uint32_t TcTriggerModeInquiry = 0x08;
inline constexpr uint32_t TcTriggerMode = 0x10;
inline constexpr uint32_t TcTriggerEventInquiry = 0x14;
inline constexpr uint32_t TcTriggerEvent = 0x18;
inline constexpr uint32_t TcTriggerDelay = 0x1C;

// The trigger's source. The register holds an enable bit (31) over the
// source number. A frame-start trigger cannot be switched off: with the
// enable bit clear it runs at the fixed rate. The other triggers offer
// "Disabled", which is how they read with the enable bit clear.
class cTcGigEAttrTriggeringMode : public pTcGigEAttrGenericEnum {
public:
    // NotFound when a frame-start trigger offers no source.
    cTcGigEAttrTriggeringMode(pTcRegInterface& registers, const char* category, uint32_t block,
                              bool frameStart);

    static constexpr uint32_t Enabled = 0x80000000u;

protected:
    uint32_t FromRegister(uint32_t read) const override;

private:
    bool frameStart;
};

// The edge or level the trigger reacts to; NotFound when none is offered.
class cTcGigEAttrTriggeringEvent : public pTcGigEAttrGenericEnum {
public:
    cTcGigEAttrTriggeringEvent(pTcRegInterface& registers, const char* category, uint32_t block);
};

// Delay of the trigger, up to the one maximum all trigger delays share.
class cTcGigEAttrTriggeringDelay : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrTriggeringDelay(pTcRegInterface& registers, const char* category, uint32_t block);
};

// The software trigger: a request bit the camera clears when it takes it.
class cTcGigEAttrTriggeringCommand : public cTcGigEAttrCommandRequest {
public:
    cTcGigEAttrTriggeringCommand(pTcRegInterface& registers, const char* category);
};
