/*
 * Prints one camera's identity and IP settings, as text or as a single JSON object. Info parses
 * the arguments and hands WithDescription a callback, which receives the camera's two descriptions
 * and passes them on to Describe. kInfoCommand ties the name, the help texts and Info together in
 * one entry.
 */
#include <cstdio>

#include "CameraText.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

void Describe(const std::string& camera, const sTcCameraInfo& info, const sTcIpSettings& settings,
              bool json)
{
    // Worked out once for both outputs: JSON carries it as a field in every case, text mentions it
    // just when it is false.
    const bool reachable = !SeenOnlyByBroadcast(info.UniqueId);
    if (json) {
        JsonWriter writer;
        writer.BeginObject();
        WriteIdentity(writer, info);
        writer.Key("reachable").Bool(reachable);
        writer.Key("ip").BeginObject();
        WriteIpSettings(writer, settings);
        // The first call ends the "ip" object and the second the outer one; the writer does not
        // pair them itself.
        writer.EndObject().EndObject();
        writer.Print();
        return;
    }
    std::printf("camera %s\n", camera.c_str());
    PrintIdentity(info);
    PrintIpSettings(settings);
    if (!reachable)
        std::printf("The camera answered from another subnet and cannot be opened from here:\n"
                    "tessra ip %s --set persistent ADDRESS MASK gives it an address in this "
                    "host's.\n",
                    camera.c_str());
}

int Info(const sCommand& command, int argc, char** argv)
{
    bool json = false;
    CameraOptions options;
    std::vector<std::string> positional;
    // A non-zero result is the exit code and ends the command before any camera is looked up.
    if (int usage = ParseArguments(command, argc, argv, {{"--json", &json}}, {},
                                   {1, 1, "info takes one camera", true}, options, positional))
        return usage;
    return WithDescription(positional[0], options, "describing camera ",
                           [&](const sTcCameraInfo& info, const sTcIpSettings& settings) {
                               Describe(positional[0], info, settings, json);
                               return 0;
                           });
}

} // namespace

const sCommand kInfoCommand = {
    "info",
    "CAMERA [--json]",
    "describe a camera: identity and IP configuration",
    "Prints the camera's unique id, serial, name, part number, the access an open may\n"
    "take now, the host's interface that reaches it, and its IP configuration (mode,\n"
    "current and stored address). The camera is not opened. --json prints one object.\n",
    kOptionNoDiscovery,
    Info,
};

} // namespace cli
