// The image-control registers (0x14000..0x142FF): what a profile offers,
// which writes the camera accepts, and the automatic modes that move values
// by themselves as time passes.
#pragma once

#include "Profile.h"
#include "RegisterSpace.h"

#include <cstdint>
#include <optional>

namespace camsim {

class ImageControls {
public:
    static void populate(RegisterSpace& r, const Profile& p);

    // Status for a write of one of these registers (nullopt: not one of
    // them). A successful check may normalise `value` before it is stored.
    static std::optional<std::uint16_t> check(const RegisterSpace& r, std::uint32_t address,
                                              std::uint32_t& value);

    // Moves the values of automatic modes up to `nowMs`. Mode changes are
    // noticed here, whoever made them (host, lab control, a loaded slot).
    void tick(RegisterSpace& r, std::uint64_t nowMs);

    static constexpr std::uint64_t kStepMs = 50;
    static constexpr std::uint64_t kOnceMs = 300;

private:
    struct Auto {
        std::uint32_t mode = 0;        // last mode seen
        std::uint64_t lastStepMs = 0;  // time of the last step taken
        std::uint64_t onceStartMs = 0; // when AutoOnce began
        std::uint32_t onceStart[2] = {0, 0};
    };
    void tickChannel(RegisterSpace& r, unsigned channel, std::uint64_t nowMs);
    void tickVolatile(RegisterSpace& r, std::uint64_t nowMs);

    Auto channels_[3];
    bool started_ = false;
    std::uint64_t lastTickMs_ = 0;
    std::uint64_t lastVolatileMs_ = 0;
};

} // namespace camsim
