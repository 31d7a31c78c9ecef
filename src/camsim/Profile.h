// What kind of camera to simulate: sensor, offered formats, trigger model,
// events, loader mode. A profile fills the register space at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

class RegisterSpace;

struct Profile {
    std::string name;
    std::string model;
    std::uint32_t partNumber = 0;
    std::uint32_t sensorWidth = 1360;
    std::uint32_t sensorHeight = 1024;
    std::uint32_t bitDepth = 12;
    std::uint32_t sensorType = 0; // 0 mono, 1 bayer
    std::uint32_t pixelInquiryA = 0;
    std::uint32_t pixelInquiryB = 0;
    std::uint32_t pixelFormat = 0x01080001;
    std::uint32_t binningInquiry = 0; // 0: factor register form with maximum below
    std::uint32_t binningMax = 3;
    bool singleTrigger = false;
    std::uint32_t acqInquiry = 0;
    std::uint32_t eventsInquiry = 0;
    std::uint32_t eventsEnable = 0;
    std::uint64_t tickFrequency = 1'000'000'000;
    std::uint32_t heartbeatTimeout = 3000;
    std::uint32_t periodUs = 33'333; // 30 frames per second
    bool loader = false;
    std::uint32_t infoLayout = 1; // where the part number lives
    bool commandRegister = true;  // without it the mode register starts and stops
    // sync inputs in bits 0 to 3, outputs in 4 to 7, strobes in 8 to 11
    std::uint32_t ioInquiry = 0x133; // inputs 1, 2; outputs 1, 2; strobe 1
    std::uint32_t syncInLevels = 0x2;
    // Stream format, holding frames back and the bandwidth mode besides
    // the bandwidth limit.
    bool streamSettings = false;
    // Image controls offered (0x14000): exposure, gain, offset, engineering.
    std::uint32_t controlsInquiry = 0x8B;
    // Mode inquiries, one bit per mode number: Manual, Auto, AutoOnce.
    std::uint32_t exposureModes = 0x0E;
    std::uint32_t gainModes = 0x0E;
    std::uint32_t balanceModes = 0x0F; // and Calibrated
    bool dspSubregion = true;
    std::uint32_t configFiles = 3; // Factory and two user slots; 0: none
};

// Event ids the camera sends, by bit of the events-enable register.
inline constexpr std::uint16_t kEventBase = 40000;
enum EventBit : unsigned {
    kEventExposureEnd = 0,
    kEventAcqStart = 1,
    kEventAcqEnd = 2,
    kEventFrameTrigger = 3
};

// "mono", "bayer", "trigger-features", "single-trigger", "events", "loader",
// "legacy".
bool findProfile(const std::string& name, Profile& out);
std::vector<std::string> profileNames();

} // namespace camsim
