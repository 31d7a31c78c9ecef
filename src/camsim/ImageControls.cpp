/*
 * Defines the image-control registers, judges writes to them and moves the automatic ones as time
 * passes. populate creates the groups a profile offers, check looks a written address up in the
 * limit, choice and flag tables, and tick advances the channels in kChannels and the measured
 * values. Register values live in the RegisterSpace; the object itself keeps only times, the last
 * mode seen and the start values of a one-shot run. tick therefore reads limits, rates and modes
 * afresh on each call and finds mode changes by comparison.
 */
#include "ImageControls.h"

#include "GvcpCodec.h"
#include "Registers.h"

#include <algorithm>
#include <initializer_list>

namespace camsim {

namespace {
// Exposure
constexpr std::uint32_t kExpModes = 0x14100, kExpMode = 0x14104, kExpMin = 0x14108,
                        kExpMax = 0x1410C, kExpValue = 0x14110, kExpAlgs = 0x14114,
                        kExpAlg = 0x14118, kExpAutoMin = 0x1411C, kExpAutoMax = 0x14120,
                        kExpRate = 0x14128;
// Gain
constexpr std::uint32_t kGainModes = 0x14140, kGainMode = 0x14144, kGainMin = 0x14148,
                        kGainMax = 0x1414C, kGainValue = 0x14150, kGainAutoMin = 0x14154,
                        kGainAutoMax = 0x14158, kGainRate = 0x14160;
// White balance
constexpr std::uint32_t kWbModes = 0x14180, kWbMode = 0x14184, kWbMin = 0x14188, kWbMax = 0x1418C,
                        kWbRed = 0x14190, kWbBlue = 0x14194, kWbAlgs = 0x14198, kWbAlg = 0x1419C,
                        kWbRate = 0x141A0;
// Offset
constexpr std::uint32_t kOffModes = 0x141C0, kOffMode = 0x141C4, kOffMin = 0x141C8,
                        kOffMax = 0x141CC, kOffValue = 0x141D0;
// DSP
constexpr std::uint32_t kDspContinuous = 0x140E0, kDspLatency = 0x140E4, kDspLeft = 0x140F0,
                        kDspTop = 0x140F4, kDspRight = 0x140F8, kDspBottom = 0x140FC;
// Iris
constexpr std::uint32_t kIrisModes = 0x14200, kIrisMode = 0x14204, kIrisTarget = 0x14208,
                        kIrisLevelMin = 0x1420C, kIrisLevelMax = 0x14210, kIrisLevel = 0x14214;
// Highest video level, used both as the limit for the level registers and as the wrap point in
// tickVolatile.
constexpr std::uint32_t kIrisLevelTop = 150;
// Defect mask
constexpr std::uint32_t kDefectInquiry = 0x14240, kDefectColumn = 0x14244, kDefectPixel = 0x14248;
// Engineering
constexpr std::uint32_t kEngFirst = 0x14280, kEngShp = 0x14290, kEngShd = 0x14294,
                        kEngDoutPhase = 0x1429C;

// Mode values double as bit positions in the matching inquiry register: auto is 2, so a camera
// offers it by setting bit 2 (0x4).
constexpr std::uint32_t kManual = 1, kAuto = 2, kAutoOnce = 3;

// Bit positions in the profile's controlsInquiry. A value of 0x3, for example, offers exposure and
// gain and nothing else.
enum Bit : unsigned {
    kExposure = 0,
    kGain = 1,
    kBalance = 2,
    kOffset = 3,
    kIris = 4,
    kDspContinuousBit = 5,
    kDefect = 6,
    kEngineering = 7
};

// Access defaults to read-write, so a row without a third entry is a register the host may change.
struct Def {
    std::uint32_t address, value;
    Access access = kReadWrite;
};

// Start values go straight to define without passing check, so the tables in populate have to
// respect the limits on their own.
void defineAll(RegisterSpace& r, std::initializer_list<Def> defs)
{
    for (const Def& d : defs)
        r.define(d.address, d.value, d.access);
}

// Values the camera keeps within limits: fixed ones, or those of two
// registers when loReg/hiReg are set.
struct Limit {
    // A register address of 0 means "no register", and then the fixed lo or hi applies. Each end
    // is decided separately: the DSP edges have a fixed lower end of 0 and an upper end read from
    // a register.
    std::uint32_t address, lo, hi;
    std::uint32_t loReg = 0, hiReg = 0;
};
// check stops at the first row with a matching address, so an address needs a single row. The auto
// minimum and maximum are each held to the plain limits but not to one another; tickChannel copes
// when they cross.
constexpr Limit kLimits[] = {
    {kExpValue, 0, 0, kExpMin, kExpMax},
    {kExpAutoMin, 0, 0, kExpMin, kExpMax},
    {kExpAutoMax, 0, 0, kExpMin, kExpMax},
    {0x14124, 0, 100},
    {kExpRate, 1, 100},
    {0x1412C, 0, 1000},
    {0x14130, 0, 50},
    {0x14134, 0, 10000},
    {kGainValue, 0, 0, kGainMin, kGainMax},
    {kGainAutoMin, 0, 0, kGainMin, kGainMax},
    {kGainAutoMax, 0, 0, kGainMin, kGainMax},
    {0x1415C, 0, 100},
    {kGainRate, 1, 100},
    {0x14164, 0, 1000},
    {0x14168, 0, 50},
    {0x1416C, 0, 10000},
    {kWbRed, 0, 0, kWbMin, kWbMax},
    {kWbBlue, 0, 0, kWbMin, kWbMax},
    {kWbRate, 1, 100},
    {0x141A8, 0, 50},
    {0x141AC, 0, 10000},
    {kOffValue, 0, 0, kOffMin, kOffMax},
    {kDspLeft, 0, 0, 0, reg::kSensorWidth},
    {kDspRight, 0, 0, 0, reg::kSensorWidth},
    {kDspTop, 0, 0, 0, reg::kSensorHeight},
    {kDspBottom, 0, 0, 0, reg::kSensorHeight},
    {kIrisTarget, 0, 100},
    {kIrisLevelMin, 0, kIrisLevelTop},
    {kIrisLevelMax, 0, kIrisLevelTop},
    {kEngDoutPhase, 0, 63},
};

// A mode or algorithm register and the inquiry that lists what it takes.
struct Choice {
    std::uint32_t address, inquiry;
};
constexpr Choice kChoices[] = {
    {kExpMode, kExpModes}, {kExpAlg, kExpAlgs},   {kGainMode, kGainModes}, {kWbMode, kWbModes},
    {kWbAlg, kWbAlgs},     {kOffMode, kOffModes}, {kIrisMode, kIrisModes},
};

// Enables that keep only bit 0.
constexpr std::uint32_t kFlags[] = {kDspContinuous, kDefectColumn, kDefectPixel};

// What an automatic mode moves: up to two values within the auto limits
// (or the plain limits where there are none), at a speed the rate scales.
struct Channel {
    // autoMin of 0 marks a channel without auto limits. count says how many entries of values are
    // in use.
    std::uint32_t mode, min, max, autoMin, autoMax, rate;
    std::uint32_t values[2];
    unsigned count;
};
// The row number is also the index into channels_, so the two arrays must have the same length,
// and Auto::onceStart must have room for the largest count.
constexpr Channel kChannels[] = {
    {kExpMode, kExpMin, kExpMax, kExpAutoMin, kExpAutoMax, kExpRate, {kExpValue, 0}, 1},
    {kGainMode, kGainMin, kGainMax, kGainAutoMin, kGainAutoMax, kGainRate, {kGainValue, 0}, 1},
    {kWbMode, kWbMin, kWbMax, 0, 0, kWbRate, {kWbRed, kWbBlue}, 2},
};

// One step of a hunting value: a sawtooth, so any few steps in a row end
// somewhere else. The second value of a pair runs the other way.
std::uint32_t stepValue(std::uint32_t v, std::uint32_t lo, std::uint32_t hi, std::uint32_t step,
                        bool down)
{
    // The sums are done in 64 bits so that limits near the top of the 32-bit range do not wrap.
    // With limits 80 to 300 and step 5, going down takes 85 to 80 but 83 jumps to 300, and going
    // up takes 298 to 80.
    if (down)
        return v < lo + std::uint64_t{step} ? hi : v - step;
    return v + std::uint64_t{step} > hi ? lo : v + step;
}
} // namespace

void ImageControls::populate(RegisterSpace& r, const Profile& p)
{
    const std::uint32_t offered = p.controlsInquiry;
    auto has = [offered](unsigned bit) { return ((offered >> bit) & 1) != 0; };
    r.define(reg::kControlsInquiry, offered, kRead);
    r.define(reg::kControlsInvalid, 0, kRead);
    // When the bit is clear the group's registers are not created at all, which is why the tick
    // functions test with exists first.
    if (has(kExposure))
        defineAll(r, {{kExpModes, p.exposureModes, kRead},
                      {kExpMode, kManual},
                      {kExpMin, 10, kRead},
                      {kExpMax, 1'000'000, kRead},
                      {kExpValue, 10'000},
                      {kExpAlgs, 0x3, kRead}, // Mean, FitRange
                      {kExpAlg, 0},
                      {kExpAutoMin, 10},
                      {kExpAutoMax, 100'000},
                      {0x14124, 50},
                      {kExpRate, 50},
                      {0x1412C, 0},
                      {0x14130, 5},
                      {0x14134, 0}});
    if (has(kGain))
        defineAll(r, {{kGainModes, p.gainModes, kRead},
                      {kGainMode, kManual},
                      {kGainMin, 0, kRead},
                      {kGainMax, 24, kRead},
                      {kGainValue, 0},
                      {kGainAutoMin, 0},
                      {kGainAutoMax, 24},
                      {0x1415C, 50},
                      {kGainRate, 50},
                      {0x14164, 0},
                      {0x14168, 5},
                      {0x1416C, 0}});
    if (has(kBalance))
        defineAll(r, {{kWbModes, p.balanceModes, kRead},
                      {kWbMode, kManual},
                      {kWbMin, 80, kRead},
                      {kWbMax, 300, kRead},
                      {kWbRed, 100},
                      {kWbBlue, 100},
                      {kWbAlgs, 0x3, kRead},
                      {kWbAlg, 0},
                      {kWbRate, 50},
                      {0x141A8, 5},
                      {0x141AC, 0}});
    if (has(kOffset))
        defineAll(r, {{kOffModes, 0x3, kRead}, // Calibrated, Manual
                      {kOffMode, kManual},
                      {kOffMin, 0, kRead},
                      {kOffMax, 255, kRead},
                      {kOffValue, 8}});
    if (has(kDspContinuousBit))
        defineAll(r, {{kDspContinuous, 0}, {kDspLatency, 0, kRead}});
    // Depends on its own profile flag, not on an inquiry bit. The region starts as the whole
    // sensor.
    if (p.dspSubregion)
        defineAll(r, {{kDspLeft, 0},
                      {kDspTop, 0},
                      {kDspRight, p.sensorWidth},
                      {kDspBottom, p.sensorHeight}});
    if (has(kIris))
        defineAll(r, {{kIrisModes, 0xF, kRead}, // Disabled, Video, VideoOpen, VideoClose
                      {kIrisMode, 0},
                      {kIrisTarget, 50},
                      {kIrisLevelMin, 0},
                      {kIrisLevelMax, kIrisLevelTop},
                      {kIrisLevel, 75, kRead}});
    if (has(kDefect))
        defineAll(r, {{kDefectInquiry, 0x3, kRead}, {kDefectColumn, 0}, {kDefectPixel, 0}});
    if (has(kEngineering))
        defineAll(r, {{kEngFirst, 0},
                      {kEngFirst + 4, 0},
                      {kEngFirst + 8, 0},
                      {kEngFirst + 12, 0},
                      {kEngShp, 16},
                      {kEngShd, 32},
                      {kEngDoutPhase, 8}});
}

std::optional<std::uint16_t> ImageControls::check(const RegisterSpace& r, std::uint32_t address,
                                                  std::uint32_t& value)
{
    for (const Limit& l : kLimits) {
        if (l.address != address)
            continue;
        // Bounds held in registers are read at the time of the write, and both ends are allowed:
        // with exposure limits 10 and 1,000,000, a write of 10 passes and 9 is refused.
        const std::uint32_t lo = l.loReg != 0 ? r.get(l.loReg) : l.lo;
        const std::uint32_t hi = l.hiReg != 0 ? r.get(l.hiReg) : l.hi;
        return value < lo || value > hi ? gvcp::kInvalidParameter : gvcp::kSuccess;
    }
    for (const Choice& c : kChoices) {
        // The test against 32 comes first because shifting a 32-bit value by 32 or more is
        // undefined. An inquiry of 0x3 accepts 0 and 1 and refuses 2.
        if (c.address == address)
            return value < 32 && ((r.get(c.inquiry) >> value) & 1) != 0 ? gvcp::kSuccess
                                                                        : gvcp::kInvalidParameter;
    }
    for (std::uint32_t a : kFlags) {
        if (a == address) {
            // Changes the caller's value, so what gets stored is 0 or 1: a write of 3 becomes 1
            // and a write of 2 becomes 0.
            value &= 1;
            return gvcp::kSuccess;
        }
    }
    return std::nullopt;
}

void ImageControls::tick(RegisterSpace& r, std::uint64_t nowMs)
{
    // The first call only sets the baseline, so the time before it is not made up as a burst of
    // steps.
    if (!started_ || nowMs < lastTickMs_) {
        started_ = true;
        lastTickMs_ = nowMs;
        lastVolatileMs_ = nowMs;
    }
    for (unsigned i = 0; i < std::size(kChannels); ++i)
        tickChannel(r, i, nowMs);
    tickVolatile(r, nowMs);
    // Has to come last: tickChannel dates a mode change by the time of the previous tick.
    lastTickMs_ = nowMs;
}

// A mode that changed since the last tick changed at that tick's time at
// the latest, so its steps count from there.
void ImageControls::tickChannel(RegisterSpace& r, unsigned channel, std::uint64_t nowMs)
{
    const Channel& c = kChannels[channel];
    if (!r.exists(c.mode))
        return;
    Auto& a = channels_[channel];
    const std::uint32_t mode = r.get(c.mode);
    // Only a different value counts as a change, so writing AutoOnce again while it is running
    // does not restart it. The start values are saved for the comparison at the end of a one-shot
    // run.
    if (mode != a.mode) {
        a.mode = mode;
        a.lastStepMs = lastTickMs_;
        a.onceStartMs = lastTickMs_;
        for (unsigned i = 0; i < c.count; ++i)
            a.onceStart[i] = r.get(c.values[i]);
    }
    if (mode != kAuto && mode != kAutoOnce)
        return;

    std::uint32_t lo = r.get(c.min), hi = r.get(c.max);
    if (c.autoMin != 0) {
        lo = std::max(lo, r.get(c.autoMin));
        hi = std::min(hi, r.get(c.autoMax));
    }
    // Crossed auto limits, say 200 and 100, collapse to the single value 200. Without this, hi -
    // lo would wrap and clamp would be called with its bounds reversed.
    hi = std::max(hi, lo);
    const std::uint64_t rate = std::clamp<std::uint32_t>(r.get(c.rate), 1, 100);
    // At rate 100 a step is a twentieth of the range. Exposure limits 10 to 100,000 at rate 50
    // give 2499; gain limits 0 to 24 give 0.6, which truncates to 0, so the floor of 1 keeps the
    // value moving.
    const auto step =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (hi - lo) * rate / 2000));

    const std::uint64_t onceEnd = a.onceStartMs + kOnceMs;
    // A one-shot run takes no steps past its end, however late the tick arrives. Started at 1000
    // and ticked at 1420, it counts up to 1300 and takes six steps.
    const std::uint64_t until = mode == kAutoOnce ? std::min(nowMs, onceEnd) : nowMs;
    const std::uint64_t steps = until > a.lastStepMs ? (until - a.lastStepMs) / kStepMs : 0;
    // Advances by whole steps only, so the remainder counts towards the next tick: after 120 ms
    // two steps are taken and 20 ms carry over.
    a.lastStepMs += steps * kStepMs;
    for (unsigned i = 0; i < c.count; ++i) {
        // The clamp applies even when no step is due, so a manual exposure of 500,000 drops to an
        // auto maximum of 100,000 at the first automatic tick.
        std::uint32_t v = std::clamp(r.get(c.values[i]), lo, hi);
        // The cap bounds the work after a long pause; lastStepMs has already moved over the whole
        // gap, so skipped steps are not taken later.
        for (std::uint64_t s = 0; s < std::min<std::uint64_t>(steps, 4096); ++s)
            v = stepValue(v, lo, hi, step, i == 1);
        r.set(c.values[i], v);
    }
    if (mode == kAutoOnce && nowMs >= onceEnd) {
        // Settled: somewhere else than it started, then back to manual.
        for (unsigned i = 0; i < c.count; ++i) {
            // The sawtooth can come full circle: with limits 0 to 5 and step 1, six steps from 0
            // end at 0 again, and one more gives 1. If both limits are equal the value has nowhere
            // to go and stays.
            if (r.get(c.values[i]) == a.onceStart[i])
                r.set(c.values[i], stepValue(a.onceStart[i], lo, hi, step, i == 1));
        }
        r.set(c.mode, kManual);
        // Recorded here as well, so the next tick does not take the return to manual for a new
        // mode change.
        a.mode = kManual;
    }
}

// Read-only values the camera measures: the DSP latency while continuous
// mode is on, the iris video level while the iris is driven.
void ImageControls::tickVolatile(RegisterSpace& r, std::uint64_t nowMs)
{
    // Counts crossings of a fixed 50 ms grid, not elapsed time: from 90 to 110 is one step, from
    // 110 to 140 none.
    const std::uint64_t from = lastVolatileMs_ / kStepMs, to = nowMs / kStepMs;
    if (to <= from)
        return;
    lastVolatileMs_ = nowMs;
    if (r.exists(kDspContinuous) && (r.get(kDspContinuous) & 1) != 0)
        r.set(kDspLatency, static_cast<std::uint32_t>(2000 + 125 * (to % 16)));
    if (r.exists(kIrisMode) && r.get(kIrisMode) != 0) {
        const std::uint64_t steps = std::min<std::uint64_t>(to - from, 1000);
        // Adds 7 per step and wraps past 150, so 75 becomes 82 and 148 becomes 4.
        r.set(kIrisLevel,
              static_cast<std::uint32_t>((r.get(kIrisLevel) + 7 * steps) % (kIrisLevelTop + 1)));
    }
}

} // namespace camsim
