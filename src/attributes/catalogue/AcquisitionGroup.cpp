/*
 * Fills the camera's map in a fixed order: mode, start and stop, abort where offered, frame rate,
 * then the attributes of one of two trigger models. Inquiry registers read along the way decide
 * which attributes exist. Each step runs only if the one before it succeeded; the first failure is
 * returned, and attributes added earlier are not taken out here. An attribute whose registers the
 * camera refuses does not stop the chain, because TcAdoptBuilt answers Success for it.
 */
#include "attributes/catalogue/AcquisitionGroup.h"

#include "attributes/catalogue/AcquisitionAttributes.h"
#include "attributes/catalogue/AcquisitionRegisters.h"
#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/FrameRate.h"
#include "attributes/catalogue/SingleTrigger.h"

namespace {

constexpr uint8_t kAbortOffered = 2;
constexpr uint8_t kMultiFrameMode = 3;
constexpr uint8_t kRecorderMode = 4;

tTcStatus BuildCommands(cTcAttributeMap& map, pTcRegInterface& registers)
{
    uint32_t commands = 0;
    // A failing read is no error here: it leaves commands at 0 and sends start and stop to the
    // mode register.
    bool commandRegister = registers.ReadUint32(TcRegAcqCommandInquiry, commands).Ok();
    sTcAcquisitionCommandTarget target{registers, commandRegister};
    tTcStatus built = TcBuildInto<cTcGigEAttrAcquisitionStart>(map, "AcquisitionStart", target);
    if (built.Ok())
        built = TcBuildInto<cTcGigEAttrAcquisitionStop>(map, "AcquisitionStop", target);
    // An inquiry of 0x4 has bit 2 set and adds abort; 0x3 does not.
    if (built.Ok() && commandRegister && TcBitSet(commands, kAbortOffered))
        built = TcBuildInto<cTcGigEAttrAcquisitionAbort>(map, "AcquisitionAbort", registers);
    return built;
}

tTcStatus BuildSingleTrigger(cTcAttributeMap& map, pTcRegInterface& registers)
{
    tTcStatus built = TcBuildInto<cTcGigEAttrTriggerMode>(map, "TriggerMode", registers);
    if (built.Ok())
        built = TcBuildInto<cTcGigEAttrSoftwareTriggerOLD>(map, "SoftwareTrigger", registers);
    if (built.Ok())
        built =
            TcBuildInto<cTcGigEAttrExternalTriggerEvent>(map, "ExternalTriggerEvent", registers);
    if (built.Ok())
        built =
            TcBuildInto<cTcGigEAttrExternalTriggerDelay>(map, "ExternalTriggerDelay", registers);
    return built;
}

// The frame counts of the trigger-feature model; the trigger features
// themselves come later, with the other features.
tTcStatus BuildFrameCounts(cTcAttributeMap& map, pTcRegInterface& registers)
{
    uint32_t modes = 0;
    tTcStatus built = registers.ReadUint32(TcRegAcqModeInquiry, modes);
    // If the read failed, modes is still 0, both tests are false and the failure is returned.
    // Otherwise 0x10 adds both counts, 0x08 only the frame count, and 0x06 neither.
    bool recorder = TcBitSet(modes, kRecorderMode);
    if (built.Ok() && (recorder || TcBitSet(modes, kMultiFrameMode)))
        built =
            TcBuildInto<cTcGigEAttrAcquisitionFrameCount>(map, "AcquisitionFrameCount", registers);
    if (built.Ok() && recorder)
        built =
            TcBuildInto<cTcGigEAttrRecorderPreEventCount>(map, "RecorderPreEventCount", registers);
    return built;
}

} // namespace

tTcStatus TcBuildAcquisitionGroup(const sTcCatalogueTarget& target)
{
    cTcAttributeMap& map = target.attributes;
    pTcRegInterface& registers = target.registers;
    tTcStatus built = TcBuildInto<cTcGigEAttrAcquisitionMode>(map, "AcquisitionMode", registers);
    if (built.Ok())
        built = BuildCommands(map, registers);
    if (built.Ok())
        built = TcBuildInto<cTcGigEAttrFixedRateValue>(map, "FrameRate", registers);
    // Unlike the command inquiry, this read has to succeed, since nothing else tells which trigger
    // model to build.
    uint32_t inquiry = 0;
    if (built.Ok())
        built = registers.ReadUint32(TcRegAcqInquiry, inquiry);
    if (built.Failed())
        return built;
    if (TcBitSet(inquiry, TcAcqSingleTriggerBit))
        return BuildSingleTrigger(map, registers);
    return BuildFrameCounts(map, registers);
}
