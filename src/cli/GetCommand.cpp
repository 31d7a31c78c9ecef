#include <cstdio>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {
constexpr const char* kUsage = "tessra get [--monitor] CAMERA NAME...";
} // namespace

// Prints "NAME = value" for each name; reports each that fails and exits 1
// when any did.
int Get(int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(
            argc, argv, {kUsage, 2, 0, "get takes a camera and at least one attribute name"},
            options, positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        int result = 0;
        for (size_t i = 1; i < positional.size(); ++i) {
            const char* name = positional[i].c_str();
            sTcAttrInfo info{};
            std::string value;
            eTcError status = TcAttrInfo(camera, name, &info);
            if (status == TcErrNone)
                status = ReadValue(camera, name, info, value);
            if (status == TcErrNone)
                std::printf("%s = %s\n", name, value.c_str());
            else
                result = Fail("get " + positional[i], status);
        }
        return result;
    });
}

} // namespace cli
