/*
 * Ties each acquisition attribute to a register place and, for the commands, to the value that
 * triggers it. The work is done in the constructors, which choose address, access flags and range
 * and hand them to the generic bases. Start and stop share CommandAt, which picks their register;
 * abort has no such choice.
 */
#include "attributes/catalogue/AcquisitionAttributes.h"

#include "attributes/catalogue/AcquisitionRegisters.h"
#include "attributes/gige/Inquiry.h"

namespace {

constexpr const char* kCategory = "/Acquisition";
constexpr uint32_t kFrameCountRegister = 0x13108;
constexpr uint32_t kPreEventRegister = 0x1310C;
constexpr uint32_t kCountMax = 65535;

constexpr uint32_t kStart = 1;
constexpr uint32_t kStop = 0;
constexpr uint32_t kAbort = 2;

sTcGigEPlace At(pTcRegInterface& registers, uint32_t address, uint32_t flags)
{
    return TcRegisterPlace(registers, address, 0, flags, kCategory);
}

sTcGigEPlace CommandAt(const sTcAcquisitionCommandTarget& target)
{
    // Without the command register, a start writes 1 to 0x13104, the register AcquisitionMode
    // itself reads and writes, instead of 0x13014.
    if (target.commandRegister)
        return At(target.registers, TcRegAcqCommand, TcFlagWrite);
    sTcGigEPlace place = At(target.registers, TcRegAcqMode, TcFlagWrite);
    place.validity = {TcRegAcqInvalid, TcAcqInvalidBit};
    return place;
}

// BuildFrameCounts tests bits 3 and 4 of the same mode inquiry for MultiFrame and Recorder, so
// these numbers and its constants must agree.
constexpr sTcInquiryEntry kModes[] = {
    {1, 1, "Continuous"},
    {2, 2, "SingleFrame"},
    {3, 3, "MultiFrame"},
    {4, 4, "Recorder"},
};

} // namespace

cTcGigEAttrAcquisitionMode::cTcGigEAttrAcquisitionMode(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(At(registers, TcRegAcqMode, TcFlagRead | TcFlagWrite))
{
    // A constructor cannot return a status, so the result of adding the entries goes to Inherit
    // instead of being dropped.
    Inherit(TcAddInquiryEntries(registers, TcRegAcqModeInquiry, kModes, entries));
}

cTcGigEAttrAcquisitionStart::cTcGigEAttrAcquisitionStart(const sTcAcquisitionCommandTarget& target)
    : cTcGigEAttrCommandValue(CommandAt(target), kStart)
{
}

cTcGigEAttrAcquisitionStop::cTcGigEAttrAcquisitionStop(const sTcAcquisitionCommandTarget& target)
    : cTcGigEAttrCommandValue(CommandAt(target), kStop)
{
}

cTcGigEAttrAcquisitionAbort::cTcGigEAttrAcquisitionAbort(pTcRegInterface& registers)
    : cTcGigEAttrCommandValue(At(registers, TcRegAcqCommand, TcFlagWrite), kAbort)
{
}

cTcGigEAttrAcquisitionFrameCount::cTcGigEAttrAcquisitionFrameCount(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(At(registers, kFrameCountRegister, TcFlagRead | TcFlagWrite), 1,
                             kCountMax)
{
}

cTcGigEAttrRecorderPreEventCount::cTcGigEAttrRecorderPreEventCount(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(At(registers, kPreEventRegister, TcFlagRead | TcFlagWrite), 0,
                             kCountMax)
{
}
