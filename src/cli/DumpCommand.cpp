#include <cstdio>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

// Reads the attribute when it can be read now: false (with why) otherwise,
// and false without a status for one that is not readable at all.
bool ReadNow(hTcCamera camera, const char* name, sValue& value, eTcError& status)
{
    sTcAttrInfo info{};
    status = TcAttrInfo(camera, name, &info);
    if (status != TcErrNone || !(info.flags & TcFlagRead)) {
        status = TcErrNone;
        return false;
    }
    status = TcAttrIsAvailable(camera, name);
    if (status == TcErrNone)
        status = ReadValue(camera, name, info, value);
    return status == TcErrNone;
}

// "name = value" lines; a value that cannot be read shows why instead.
void DumpText(hTcCamera camera, const char* const* names, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        sValue value;
        eTcError status = TcErrNone;
        if (ReadNow(camera, names[i], value, status))
            std::printf("%s = %s\n", names[i], ValueText(value).c_str());
        else if (status != TcErrNone)
            std::printf("%s = (%s)\n", names[i], StatusText(status));
    }
}

// One object, name to value; null for a value that cannot be read now.
void DumpJson(hTcCamera camera, const char* const* names, uint32_t count)
{
    JsonWriter json;
    json.BeginObject();
    for (uint32_t i = 0; i < count; ++i) {
        sValue value;
        eTcError status = TcErrNone;
        if (ReadNow(camera, names[i], value, status)) {
            json.Key(names[i]);
            WriteValue(json, value);
        } else if (status != TcErrNone) {
            json.Key(names[i]).Null();
        }
    }
    json.EndObject().Print();
}

int Dump(const sCommand& command, int argc, char** argv)
{
    bool json = false;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {{"--json", &json}}, {},
                                   {1, 1, "dump takes one camera", true}, options, positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        const char* const* names = nullptr;
        uint32_t count = 0;
        if (eTcError status = TcAttrList(camera, &names, &count); status != TcErrNone)
            return Fail("listing the attributes of camera " + positional[0], status);
        if (json)
            DumpJson(camera, names, count);
        else
            DumpText(camera, names, count);
        return 0;
    });
}

} // namespace

const sCommand kDumpCommand = {
    "dump",
    "CAMERA [--json]",
    "every readable attribute and its value",
    "Prints every readable attribute of the camera as \"name = value\", in the library's\n"
    "order; a value that cannot be read now shows why, in brackets. --json prints one\n"
    "object of name to value instead: numbers as numbers, enumerations and texts as\n"
    "strings, null for a value that cannot be read now.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Dump,
};

} // namespace cli
