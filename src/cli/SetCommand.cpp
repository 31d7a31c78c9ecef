#include <cstdio>
#include <utility>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

constexpr const char* kUsage = "tessra set [--monitor] CAMERA NAME=VALUE...";

using tAssignment = std::pair<std::string, std::string>;

// Writes one value and prints what the camera holds afterwards; on a range
// error says what the attribute takes.
int SetOne(hTcCamera camera, const tAssignment& assignment)
{
    const char* name = assignment.first.c_str();
    std::string what = "set " + assignment.first + "=" + assignment.second;
    sTcAttrInfo info{};
    if (eTcError status = TcAttrInfo(camera, name, &info); status != TcErrNone)
        return Fail(what, status);
    eTcError status = WriteValue(camera, name, info, assignment.second);
    if (status != TcErrNone) {
        int result = Fail(what, status);
        if (std::string range = RangeText(camera, name, info);
            !range.empty() && (status == TcErrOutOfRange || status == TcErrBadParameter))
            std::fprintf(stderr, "tessra: %s takes %s\n", name, range.c_str());
        return result;
    }
    std::string value;
    if ((info.flags & TcFlagRead) && ReadValue(camera, name, info, value) == TcErrNone)
        std::printf("%s = %s\n", name, value.c_str());
    return 0;
}

} // namespace

int Set(int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(
            argc, argv, {kUsage, 2, 0, "set takes a camera and at least one NAME=VALUE"}, options,
            positional))
        return usage;
    std::vector<tAssignment> assignments;
    for (size_t i = 1; i < positional.size(); ++i) {
        size_t equals = positional[i].find('=');
        if (equals == 0 || equals == std::string::npos)
            return UsageError("\"" + positional[i] + "\" is not NAME=VALUE", kUsage);
        assignments.emplace_back(positional[i].substr(0, equals), positional[i].substr(equals + 1));
    }
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        int result = 0;
        for (const tAssignment& assignment : assignments)
            if (SetOne(camera, assignment) != 0)
                result = 1;
        return result;
    });
}

} // namespace cli
