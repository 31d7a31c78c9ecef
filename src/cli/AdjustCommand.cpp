/*
 * Implements the adjust command: it checks the arguments, then, with the camera open, reads the
 * packet size, runs the library's search and reads the size again. Usage problems return before
 * WithCamera is called. The command table entry at the end ties the name, help text and accepted
 * common options to the function.
 */
#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

// The largest packet a 9000-byte jumbo frame path carries, as the viewer
// asks for.
constexpr uint32_t kDefaultMaximum = 8228;
// These limits and the default are repeated as plain numbers in the usage error and the help text,
// so change them together.
constexpr uint32_t kLeastMaximum = 1024;
constexpr uint32_t kMostMaximum = 65535;

int Adjust(const sCommand& command, int argc, char** argv)
{
    std::string maximumText;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {}, {{nullptr, "--max", &maximumText}},
                                   {1, 1, "adjust takes one camera", true}, options, positional))
        return usage;
    uint32_t maximum = kDefaultMaximum;
    // Without --max the default stands. The limits themselves are accepted: 1024 passes, 1023 does
    // not.
    if (!maximumText.empty() &&
        (!ParseUint32(maximumText, maximum) || maximum < kLeastMaximum || maximum > kMostMaximum))
        return UsageError("--max takes a packet size from 1024 to 65535 bytes", command);
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        uint32_t before = 0;
        // Serves only the closing message, so a failed read does not stop the search.
        TcAttrUint32Get(camera, "PacketSize", &before);
        if (eTcError status = TcCaptureAdjustPacketSize(camera, maximum); status != TcErrNone)
            return Fail("searching the packet size of camera " + positional[0] + " up to " +
                            std::to_string(maximum) + " bytes",
                        status);
        // The search returns just a status, so the size it settled on has to be read back.
        uint32_t after = 0;
        if (eTcError status = TcAttrUint32Get(camera, "PacketSize", &after); status != TcErrNone)
            return Fail("reading PacketSize of camera " + positional[0], status);
        std::printf("PacketSize = %u (searched up to %u bytes; it was %u)\n", after, maximum,
                    before);
        return 0;
    });
}

} // namespace

const sCommand kAdjustCommand = {
    "adjust",
    "CAMERA [--max BYTES]",
    "find the largest stream packet the network carries",
    "Has the camera send test packets of sizes up to BYTES (8228 by default, 1024 to\n"
    "65535), keeps the largest that arrives whole as its \"PacketSize\" and prints it.\n"
    "Larger packets cost less per image; jumbo frames need every adapter and switch on\n"
    "the path to carry them. Needs control of the camera.\n",
    kOptionNoDiscovery,
    Adjust,
};

} // namespace cli
