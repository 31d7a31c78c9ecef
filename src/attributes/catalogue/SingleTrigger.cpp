/*
 * Sets up the attributes of the single trigger, all in one group and sharing one validity bit. The
 * modes offered and the longest delay are asked from the camera at construction, while the events
 * are a fixed list. Later gets and sets are left to the base classes.
 */
#include "attributes/catalogue/SingleTrigger.h"

#include <iterator>

#include "attributes/catalogue/AcquisitionRegisters.h"
#include "attributes/gige/Inquiry.h"

namespace {

constexpr uint32_t kModeInquiry = 0x13120;
constexpr uint32_t kMode = 0x13124;
constexpr uint32_t kEvent = 0x13140;
constexpr uint32_t kDelayMax = 0x13144;
constexpr uint32_t kDelay = 0x13148;
constexpr uint32_t kSoftware = 0x13150;

sTcGigEPlace At(pTcRegInterface& registers, uint32_t address, uint32_t flags)
{
    return TcRegisterPlace(registers, address, 0, flags, "/Acquisition/Trigger", nullptr,
                           {TcRegAcqInvalid, TcAcqInvalidBit});
}

constexpr sTcInquiryEntry kSources[] = {
    {0, 0, "Freerun"},   {1, 1, "External1"}, {2, 2, "External2"}, {3, 3, "External3"},
    {4, 4, "External4"}, {5, 5, "FixedRate"}, {6, 6, "Software"},
};

constexpr const char* kEvents[] = {"EdgeRising", "EdgeFalling", "EdgeAny", "LevelHigh", "LevelLow"};

} // namespace

cTcGigEAttrTriggerMode::cTcGigEAttrTriggerMode(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(At(registers, kMode, TcFlagRead | TcFlagWrite))
{
    Inherit(TcAddInquiryEntries(registers, kModeInquiry, kSources, entries));
}

cTcGigEAttrSoftwareTriggerOLD::cTcGigEAttrSoftwareTriggerOLD(pTcRegInterface& registers)
    : cTcGigEAttrCommandValue(At(registers, kSoftware, TcFlagWrite), 1)
{
}

cTcGigEAttrExternalTriggerEvent::cTcGigEAttrExternalTriggerEvent(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(At(registers, kEvent, TcFlagRead | TcFlagWrite))
{
    for (uint32_t value = 0; value < std::size(kEvents); ++value)
        Inherit(entries.Add(value, kEvents[value]));
}

cTcGigEAttrExternalTriggerDelay::cTcGigEAttrExternalTriggerDelay(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(At(registers, kDelay, TcFlagRead | TcFlagWrite), 0, 0)
{
    // The range starts as 0 to 0 and only its upper end is filled in, straight from the register.
    // The read's status goes to Inherit, so a failure is not passed over.
    Inherit(registers.ReadUint32(kDelayMax, maximum));
}
