#include <cstdio>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

constexpr const char* kUsage = "tessra dump [--monitor] CAMERA";

// One "name = value" line; a value that cannot be read shows why instead.
void DumpOne(hTcCamera camera, const char* name)
{
    sTcAttrInfo info{};
    if (TcAttrInfo(camera, name, &info) != TcErrNone || !(info.flags & TcFlagRead))
        return;
    std::string value;
    eTcError status = TcAttrIsAvailable(camera, name);
    if (status == TcErrNone)
        status = ReadValue(camera, name, info, value);
    if (status == TcErrNone)
        std::printf("%s = %s\n", name, value.c_str());
    else
        std::printf("%s = (%s)\n", name, StatusText(status));
}

} // namespace

// Every readable attribute as "name = value", in the library's order.
int Dump(int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(argc, argv, {kUsage, 1, 1, "dump takes one camera"}, options,
                                       positional))
        return usage;
    return WithCamera(positional[0], options, [](hTcCamera camera) {
        const char* const* names = nullptr;
        uint32_t count = 0;
        if (eTcError status = TcAttrList(camera, &names, &count); status != TcErrNone)
            return Fail("listing attributes", status);
        for (uint32_t i = 0; i < count; ++i)
            DumpOne(camera, names[i]);
        return 0;
    });
}

} // namespace cli
