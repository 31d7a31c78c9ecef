// Configuration-file slots: entry 0 holds the factory settings, the others
// what the host saved into them. The index register 0x17104 selects a slot
// (bits 0-15) and takes a command (bits 16-31): 1 loads, 2 saves.
#pragma once

#include "RegisterSpace.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace camsim {

class ConfigFiles {
public:
    // Defines the registers and takes the factory settings from `r`, so it
    // comes after everything else is populated. A count of 0: no slots.
    void populate(RegisterSpace& r, std::uint32_t count);

    // A write of 0x17104. `loaded` is set when the settings changed, so
    // the camera recomputes what it derives from them.
    std::uint16_t writeIndex(RegisterSpace& r, std::uint32_t value, bool acquiring, bool& loaded);
    std::uint16_t writePowerUp(RegisterSpace& r, std::uint32_t value) const;

private:
    using Settings = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    static Settings capture(const RegisterSpace& r);

    std::vector<std::optional<Settings>> slots_;
};

} // namespace camsim
