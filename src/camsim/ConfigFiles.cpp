#include "ConfigFiles.h"

#include "GvcpCodec.h"
#include "Registers.h"

namespace camsim {

namespace {
constexpr std::uint32_t kLoad = 1, kSave = 2;

// A setting is a register the host may write from 0x10000 up, except the
// slots' own registers and those that ask for something to happen.
bool isSetting(const RegisterSpace& r, std::uint32_t a)
{
    if (a < reg::kFeatureInquiry || !r.writable(a))
        return false;
    if (a >= reg::kConfigInquiry && a < reg::kConfigInquiry + 0x1000)
        return false;
    return a != reg::kAcqCommand && a != reg::kSoftwareTrigger && a != reg::kTriggerRequest;
}
} // namespace

void ConfigFiles::populate(RegisterSpace& r, std::uint32_t count)
{
    if (count == 0)
        return;
    r.define(reg::kConfigInquiry, 1, kRead);
    r.define(reg::kConfigCount, count, kRead);
    r.define(reg::kConfigIndex, 0);
    r.define(reg::kConfigPowerUp, 0);
    slots_.assign(count, std::nullopt);
    slots_[0] = capture(r);
}

ConfigFiles::Settings ConfigFiles::capture(const RegisterSpace& r)
{
    Settings s;
    for (std::uint32_t a : r.addresses())
        if (isSetting(r, a))
            s.emplace_back(a, r.get(a));
    return s;
}

std::uint16_t ConfigFiles::writeIndex(RegisterSpace& r, std::uint32_t value, bool acquiring,
                                      bool& loaded)
{
    loaded = false;
    const std::uint32_t index = value & 0xFFFF, command = value >> 16;
    if (index >= slots_.size() || command > kSave)
        return gvcp::kInvalidParameter;
    if (command == kSave) {
        if (index == 0)
            return gvcp::kWriteProtect; // the factory entry is fixed
        slots_[index] = capture(r);
    } else if (command == kLoad) {
        // Geometry may not change under a running stream.
        if (acquiring)
            return gvcp::kBusy;
        // A slot never saved holds the factory settings.
        for (const auto& [a, v] : slots_[index] ? *slots_[index] : *slots_[0])
            r.set(a, v);
        loaded = true;
    }
    r.set(reg::kConfigIndex, index);
    return gvcp::kSuccess;
}

std::uint16_t ConfigFiles::writePowerUp(RegisterSpace& r, std::uint32_t value) const
{
    if (value >= slots_.size())
        return gvcp::kInvalidParameter;
    r.set(reg::kConfigPowerUp, value);
    return gvcp::kSuccess;
}

} // namespace camsim
