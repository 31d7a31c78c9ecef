/*
 * Builds the attributes of one trigger from its register block. Source and event names come from
 * inquiry registers in the block, so a camera shows only what it offers, and reading the source
 * maps a cleared enable bit to a fixed value. The delay's maximum and the software request lie at
 * addresses of their own, outside the blocks.
 */
#include "attributes/catalogue/TriggerAttributes.h"

#include "attributes/gige/Inquiry.h"

namespace {

constexpr uint32_t kDelayMax = 0x13164;
constexpr uint32_t kSoftwareRequest = 0x13160;
constexpr uint8_t kSoftwareRequestBit = 0;
constexpr uint32_t kFixedRate = 5;
constexpr uint32_t kDisabled = 6; // a source number with the enable bit clear

sTcGigEPlace At(pTcRegInterface& registers, const char* category, uint32_t block, uint32_t offset,
                uint32_t flags = TcFlagRead | TcFlagWrite)
{
    return TcRegisterPlace(registers, block, offset, flags, category);
}

constexpr uint32_t E = cTcGigEAttrTriggeringMode::Enabled;
// First the inquiry bit, then the register value with the enable bit in it: SyncIn2 is bit 2 and
// is written as 0x80000002.
constexpr sTcInquiryEntry kSources[] = {
    {0, E | 0, "Freerun"},  {1, E | 1, "SyncIn1"}, {2, E | 2, "SyncIn2"},
    {3, E | 3, "SyncIn3"},  {4, E | 4, "SyncIn4"}, {5, E | kFixedRate, "FixedRate"},
    {6, E | 6, "Software"},
};

constexpr sTcInquiryEntry kEvents[] = {
    {0, 0, "EdgeRising"}, {1, 1, "EdgeFalling"}, {2, 2, "EdgeAny"},
    {3, 3, "LevelHigh"},  {4, 4, "LevelLow"},
};

} // namespace

cTcGigEAttrTriggeringMode::cTcGigEAttrTriggeringMode(pTcRegInterface& registers,
                                                     const char* category, uint32_t block,
                                                     bool isFrameStart)
    : pTcGigEAttrGenericEnum(At(registers, category, block, TcTriggerMode)),
      frameStart(isFrameStart)
{
    // A frame-start trigger needs at least one source; the others may have none, as "Disabled" is
    // added to them below.
    eTcWhenEmpty whenEmpty = frameStart ? eTcWhenEmpty::Fails : eTcWhenEmpty::Allowed;
    Inherit(
        TcAddInquiryEntries(registers, block + TcTriggerModeInquiry, kSources, entries, whenEmpty));
    // The plain 6 does not clash with "Software", which is 0x80000006.
    if (!frameStart)
        Inherit(entries.Add(kDisabled, "Disabled"));
}

// With the enable bit set the value passes unchanged. Otherwise the source number left in the
// register is ignored: a read of 0x00000002 gives 0x80000005, the fixed rate, for a frame-start
// trigger and 6, "Disabled", for the others.
uint32_t cTcGigEAttrTriggeringMode::FromRegister(uint32_t read) const
{
    if (read & Enabled)
        return read;
    if (frameStart)
        return Enabled | kFixedRate;
    return kDisabled;
}

cTcGigEAttrTriggeringEvent::cTcGigEAttrTriggeringEvent(pTcRegInterface& registers,
                                                       const char* category, uint32_t block)
    : pTcGigEAttrGenericEnum(At(registers, category, block, TcTriggerEvent))
{
    Inherit(TcAddInquiryEntries(registers, block + TcTriggerEventInquiry, kEvents, entries,
                                eTcWhenEmpty::Fails));
}

cTcGigEAttrTriggeringDelay::cTcGigEAttrTriggeringDelay(pTcRegInterface& registers,
                                                       const char* category, uint32_t block)
    : pTcGigEAttrGenericUint(At(registers, category, block, TcTriggerDelay), 0, 0)
{
    // The read replaces the maximum of 0 passed above, and a failure becomes the attribute's
    // status.
    Inherit(registers.ReadUint32(kDelayMax, maximum));
}

cTcGigEAttrTriggeringCommand::cTcGigEAttrTriggeringCommand(pTcRegInterface& registers,
                                                           const char* category)
    : cTcGigEAttrCommandRequest(At(registers, category, kSoftwareRequest, 0, TcFlagWrite),
                                kSoftwareRequestBit)
{
}
