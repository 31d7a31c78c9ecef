#include "Profile.h"

namespace camsim {

namespace {
Profile mono()
{
    Profile p;
    p.name = "mono";
    p.model = "TS-1360M GigE mono";
    p.partNumber = 1360;
    p.pixelInquiryA = (1u << 1) | (1u << 3); // Mono8, Mono16
    p.acqInquiry = 1u << 8;                  // frame-start trigger feature
    p.eventsInquiry = 0x0F;
    return p;
}

Profile bayer()
{
    Profile p = mono();
    p.name = "bayer";
    p.model = "TS-1360C GigE colour";
    p.partNumber = 1361;
    p.sensorType = 1;
    // Mono8, BayerRG8, BayerRG16, and the packed colour and YUV formats.
    p.pixelInquiryA = (1u << 1) | (1u << 9) | (1u << 17) | (1u << 20) | (1u << 21) | (1u << 22) |
                      (1u << 23) | (1u << 26) | (1u << 30) | (1u << 31);
    p.pixelInquiryB = 1u;
    p.pixelFormat = 0x01080009;
    p.binningInquiry = 0x0B; // 1x, 2x, 4x
    p.ioInquiry = 0xFFF;     // four of each
    p.syncInLevels = 0x5;
    p.controlsInquiry = 0xFF; // every control
    p.exposureModes = 0x1E;   // and External
    p.configFiles = 9;
    return p;
}

Profile triggerFeatures()
{
    Profile p = mono();
    p.name = "trigger-features";
    p.model = "TS-1360M-TF GigE";
    p.acqInquiry = (1u << 8) | (1u << 11) | (1u << 12);
    p.streamSettings = true;
    return p;
}

Profile singleTrigger()
{
    Profile p = mono();
    p.name = "single-trigger";
    p.model = "TS-1360M-ST GigE";
    p.singleTrigger = true;
    p.acqInquiry = 1u << 1;
    return p;
}

Profile events()
{
    Profile p = mono();
    p.name = "events";
    p.model = "TS-1360M-EV GigE";
    p.eventsInquiry = 0x0F;
    p.eventsEnable = 1u << kEventExposureEnd;
    return p;
}

// An older colour camera: the part number in the older layout, no command
// register (the mode register starts and stops), a 10-bit sensor that
// offers its Bayer pattern in two orders, no trigger at all, fewer
// automatic modes, no DSP, engineering or configuration files.
Profile legacy()
{
    Profile p;
    p.name = "legacy";
    p.model = "TS-1200C-L GigE legacy";
    p.partNumber = 1200;
    p.sensorWidth = 1280;
    p.sensorHeight = 960;
    p.bitDepth = 10;
    p.sensorType = 1;
    // Mono8, Mono16, Bayer8 in two orders, Bayer16.
    p.pixelInquiryA = (1u << 1) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 12);
    p.pixelFormat = 0x01080008;
    p.infoLayout = 0;
    p.commandRegister = false;
    p.controlsInquiry = 0x0F; // exposure, gain, white balance, offset
    p.exposureModes = 0x02;   // Manual
    p.gainModes = 0x0A;       // Manual, AutoOnce
    p.balanceModes = 0x06;    // Manual, Auto
    p.dspSubregion = false;
    p.configFiles = 0;
    return p;
}

Profile loader()
{
    Profile p = mono();
    p.name = "loader";
    p.model = "TS-1360M loader";
    p.loader = true;
    return p;
}
} // namespace

bool findProfile(const std::string& name, Profile& out)
{
    for (Profile p :
         {mono(), bayer(), triggerFeatures(), singleTrigger(), events(), loader(), legacy()}) {
        if (p.name == name) {
            out = p;
            return true;
        }
    }
    return false;
}

std::vector<std::string> profileNames()
{
    return {"mono", "bayer", "trigger-features", "single-trigger", "events", "loader", "legacy"};
}

} // namespace camsim
