/*
 * Describes the sync lines and strobes as attributes over two register blocks, with SyncOutMode
 * and Strobe turning a channel number into an address. Each channel has one mode register shared
 * by two attributes: a source in bits 0 to 30 and a flag in bit 31. pTcGigEAttrPolarEnum keeps the
 * two apart when the source is set or read by name. The names a mode knows come from an inquiry
 * register read during construction.
 */
#include "attributes/catalogue/IoAttributes.h"

#include "attributes/gige/Inquiry.h"

namespace {

constexpr uint32_t kSyncInLevels = 0x15110;
constexpr uint32_t kSyncOutLevels = 0x15114;
// Four channels with one bit each: binary 1111.
constexpr uint32_t kLevelsMax = 15;
// Each output has its source inquiry and its mode register, 8 bytes apart.
constexpr uint32_t kSyncOutBlock = 0x15140;
constexpr uint32_t kSyncOutStride = 8;
// Each strobe has a 16-byte block: inquiry, mode, delay, duration.
constexpr uint32_t kStrobeBlock = 0x15170;
constexpr uint32_t kStrobeStride = 16;
constexpr uint32_t kStrobeMode = 4;
constexpr uint32_t kStrobeDelay = 8;
constexpr uint32_t kStrobeDuration = 12;
// A single register for all strobes, outside their 16-byte blocks, so it takes no strobe number.
constexpr uint32_t kStrobeTimingMax = 0x15160;
constexpr uint32_t kModeInquiry = 4; // below the mode register

constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;
// The complement of 0x80000000 is 0x7FFFFFFF, which keeps the source and drops the flag.
constexpr uint32_t kValueMask = ~pTcGigEAttrPolarEnum::Polarity;

// Inquiry bit and source value are the same number in every row, so bit 4 set in the inquiry
// offers source 4, "Exposing".
constexpr sTcInquiryEntry kSyncOutSources[] = {
    {0, 0, "GPO"},
    {1, 1, "AcquisitionTriggerReady"},
    {2, 2, "FrameTriggerReady"},
    {3, 3, "FrameTrigger"},
    {4, 4, "Exposing"},
    {5, 5, "FrameReadout"},
    {6, 6, "Imaging"},
    {7, 7, "Acquiring"},
    {8, 8, "SyncIn1"},
    {9, 9, "SyncIn2"},
    {10, 10, "SyncIn3"},
    {11, 11, "SyncIn4"},
    {12, 12, "Strobe1"},
    {13, 13, "Strobe2"},
    {14, 14, "Strobe3"},
    {15, 15, "Strobe4"},
};

// Bit 0 offers nothing; source 6 has no name on strobes.
constexpr sTcInquiryEntry kStrobeSources[] = {
    {1, 1, "AcquisitionTriggerReady"},
    {2, 2, "FrameTriggerReady"},
    {3, 3, "FrameTrigger"},
    {4, 4, "Exposing"},
    {5, 5, "FrameReadout"},
    {6, 6, ""},
    {7, 7, "Acquiring"},
    {8, 8, "SyncIn1"},
    {9, 9, "SyncIn2"},
    {10, 10, "SyncIn3"},
    {11, 11, "SyncIn4"},
};

// Outputs count from 1, and 0 would give an address before the block. Output 1 has its mode at
// 0x15144, output 4 at 0x15140 + 24 + 4 = 0x1515C.
uint32_t SyncOutMode(unsigned output)
{
    return kSyncOutBlock + (output - 1) * kSyncOutStride + kModeInquiry;
}

// Strobes count from 1 too. The delay of strobe 2 is at 0x15170 + 16 + 8 = 0x15188.
uint32_t Strobe(unsigned strobe, uint32_t offset)
{
    return kStrobeBlock + (strobe - 1) * kStrobeStride + offset;
}

sTcGigEPlace At(pTcRegInterface& registers, uint32_t address, const char* category,
                uint32_t flags = kReadWrite)
{
    return TcRegisterPlace(registers, address, 0, flags, category);
}

} // namespace

tTcStatus pTcGigEAttrPolarEnum::SetString(const char* name)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    uint32_t value = 0;
    // The name is looked up before the register is touched, so an unknown name changes nothing in
    // the camera.
    if (tTcStatus known = entries.ValueOf(name, value); known.Failed())
        return known;
    uint32_t old = 0;
    // The old word is needed for its bit 31. With 0x80000003 in the register, setting "Exposing"
    // (4) writes 0x80000004; writing a plain 4 would clear the companion flag.
    if (tTcStatus read = TcReadField(*this, old); read.Failed())
        return read;
    if (tTcStatus written = TcWriteField(*this, (old & Polarity) | (value & kValueMask));
        written.Failed())
        return written;
    // The cache holds the bare source without bit 31, because GetString looks cached up among the
    // names as it is.
    if (Caches()) {
        cacheValid = true;
        cached = value;
    }
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrPolarEnum::GetString(const char*& name)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (ServesCache())
        return entries.NameOf(cached, name);
    uint32_t read = 0;
    if (tTcStatus status = TcReadField(*this, read); status.Failed())
        return status;
    // 0x80000008 becomes 8, "SyncIn1". Without the mask, a set flag would make the lookup miss.
    uint32_t value = read & kValueMask;
    // A source without a name returns here, before the cache is touched, so an unknown value is
    // never kept by this method.
    if (tTcStatus known = entries.NameOf(value, name); known.Failed())
        return known;
    // A volatile source reports a change on each successful read and is not cached; other reads
    // store the value without a notice.
    if (Volatile()) {
        NotifyChanged();
        return tTcStatus::Success;
    }
    if (Caches()) {
        cached = value;
        cacheValid = true;
    }
    return tTcStatus::Success;
}

// Marked volatile because the levels follow outside signals, not writes made through the
// attribute.
cTcGigEAttrSyncInGpiLevel::cTcGigEAttrSyncInGpiLevel(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(
          At(registers, kSyncInLevels, "/IO/SyncIn", TcFlagRead | TcFlagVolatile), 0, kLevelsMax)
{
}

cTcGigEAttrSyncOutGpoLevel::cTcGigEAttrSyncOutGpoLevel(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(At(registers, kSyncOutLevels, "/IO/SyncOut"), 0, kLevelsMax)
{
    // Outputs driven by other sources change the register behind our back.
    cacheEnable = false;
}

cTcGigEAttrSyncOutMode::cTcGigEAttrSyncOutMode(pTcRegInterface& registers, const char* category,
                                               unsigned output)
    : pTcGigEAttrPolarEnum(At(registers, SyncOutMode(output), category))
{
    cacheEnable = true;
    // The inquiry register lies just below the mode register: 0x15144 - 4 = 0x15140 for output 1.
    // An output that offers no source fails construction, which keeps the attribute out of the
    // map.
    Inherit(TcAddInquiryEntries(registers, SyncOutMode(output) - kModeInquiry, kSyncOutSources,
                                entries, eTcWhenEmpty::Fails));
}

// Uses the same register as cTcGigEAttrSyncOutMode, but only bit 31. Both take the address from
// SyncOutMode, so they cannot drift apart.
cTcGigEAttrSyncOutInvert::cTcGigEAttrSyncOutInvert(pTcRegInterface& registers, const char* category,
                                                   unsigned output)
    : pTcGigEAttrGenericFlag(At(registers, SyncOutMode(output), category),
                             pTcGigEAttrPolarEnum::PolarityBit)
{
}

cTcGigEAttrStrobeMode::cTcGigEAttrStrobeMode(pTcRegInterface& registers, const char* category,
                                             unsigned strobe)
    : pTcGigEAttrPolarEnum(At(registers, Strobe(strobe, kStrobeMode), category))
{
    cacheEnable = true;
    // A strobe's inquiry is the first word of its block, hence offset 0; for strobe 1 that is
    // 0x15170, with the mode at 0x15174.
    Inherit(TcAddInquiryEntries(registers, Strobe(strobe, 0), kStrobeSources, entries,
                                eTcWhenEmpty::Fails));
}

// The bit position is borrowed from the polarity constant, but on a strobe bit 31 selects the
// controlled duration and inverts nothing.
cTcGigEAttrStrobeControlledDuration::cTcGigEAttrStrobeControlledDuration(pTcRegInterface& registers,
                                                                         const char* category,
                                                                         unsigned strobe)
    : pTcGigEAttrGenericFlag(At(registers, Strobe(strobe, kStrobeMode), category),
                             pTcGigEAttrPolarEnum::PolarityBit)
{
}

cTcGigEAttrStrobeDelay::cTcGigEAttrStrobeDelay(pTcRegInterface& registers, const char* category,
                                               unsigned strobe)
    : pTcGigEAttrGenericUint(At(registers, Strobe(strobe, kStrobeDelay), category), 0, 0)
{
    // The base starts with an empty range of 0 to 0, and this read fills in the upper limit
    // directly. It happens once, at construction, so a later change of the register would not be
    // noticed here.
    Inherit(registers.ReadUint32(kStrobeTimingMax, maximum));
}

cTcGigEAttrStrobeDuration::cTcGigEAttrStrobeDuration(pTcRegInterface& registers,
                                                     const char* category, unsigned strobe)
    : pTcGigEAttrGenericUint(At(registers, Strobe(strobe, kStrobeDuration), category), 0, 0)
{
    // Reads the same limit register as the delay, but on its own, so neither attribute depends on
    // the other being built first.
    Inherit(registers.ReadUint32(kStrobeTimingMax, maximum));
}
