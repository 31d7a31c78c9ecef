/*
 * Converts between frames per second and the camera's period register. The conversion inverts the
 * order, so the shortest period gives the maximum rate and the longest gives the minimum. SetFloat
 * and GetFloat both rely on the limits last loaded by ReloadLimits; a set outside them is refused,
 * while a get corrects the camera.
 */
#include "attributes/catalogue/FrameRate.h"

#include "attributes/catalogue/AcquisitionRegisters.h"

namespace {

constexpr uint32_t kPeriodMin = 0x13130; // the highest rate
constexpr uint32_t kPeriodMax = 0x13134; // the lowest rate
constexpr uint32_t kPeriod = 0x13138;
constexpr long double kMicroseconds = 1000000.0L;

sTcGigEPlace At(pTcRegInterface& registers)
{
    return TcRegisterPlace(registers, kPeriod, 0, TcFlagRead | TcFlagWrite, "/Acquisition/Trigger",
                           "/Controls/Exposure", {TcRegAcqInvalid, TcAcqInvalidBit});
}

} // namespace

cTcGigEAttrFixedRateValue::cTcGigEAttrFixedRateValue(pTcRegInterface& registers)
    : pTcGigEAttrGenericFloat(At(registers), 0, 0)
{
    cacheEnable = false;
    Inherit(ReloadLimits());
}

uint32_t cTcGigEAttrFixedRateValue::PeriodOf(float rate)
{
    if (rate == 0)
        return 0;
    // Adding one half before the cast truncates rounds to nearest: 60 gives 16666.67 + 0.5, stored
    // as 16667. The rate must not be negative.
    long double period = kMicroseconds / rate + 0.5L;
    // A rate so low that its period has no register value takes the longest.
    if (period >= 4294967296.0L)
        return UINT32_MAX;
    return static_cast<uint32_t>(period);
}

float cTcGigEAttrFixedRateValue::RateOf(uint32_t periodUs)
{
    return periodUs == 0 ? 0.0f : static_cast<float>(kMicroseconds / periodUs);
}

tTcStatus cTcGigEAttrFixedRateValue::ReloadLimits()
{
    uint32_t shortest = 0;
    if (tTcStatus read = Registers()->ReadUint32(kPeriodMin, shortest); read.Failed())
        return read;
    // A camera without a longest period has no lower rate limit.
    uint32_t longest = 0;
    Registers()->ReadUint32(kPeriodMax, longest).Ignore();
    minimum = RateOf(longest);
    maximum = RateOf(shortest);
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrFixedRateValue::SetFloat(float rate)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(rate >= minimum && rate <= maximum))
        return tTcStatus::OutOfRange;
    if (tTcStatus written = Registers()->WriteUint32(Address(), PeriodOf(rate)); written.Failed())
        return written;
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrFixedRateValue::GetFloat(float& rate)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    uint32_t period = 0;
    if (tTcStatus read = Registers()->ReadUint32(Address(), period); read.Failed())
        return read;
    float read = RateOf(period);
    // With limits of 10 to 50, a period of 10000 reads as 100, so 50 is returned and 20000 written
    // back.
    if (read > maximum || read < minimum) {
        read = read > maximum ? maximum : minimum;
        if (tTcStatus written = Registers()->WriteUint32(Address(), PeriodOf(read));
            written.Failed())
            return written;
    }
    rate = read;
    NotifyChanged();
    return tTcStatus::Success;
}
