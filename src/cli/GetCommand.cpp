/*
 * Reads the named attributes of one camera and prints them as lines or as one JSON object. Each
 * name goes through TcAttrInfo, whose record ReadValue needs, and then to the writer or to stdout.
 * A name that fails is reported and the loop goes on, so one bad name does not hide the others.
 */
#include <cstdio>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

int Get(const sCommand& command, int argc, char** argv)
{
    bool json = false;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(
            command, argc, argv, {{"--json", &json}}, {},
            {2, kNoLimit, "get takes a camera and at least one attribute name", true}, options,
            positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        // Set by a failure and not reset by a later success, so one unreadable attribute decides
        // the exit code.
        int result = 0;
        JsonWriter writer;
        writer.BeginObject();
        // Position 0 is the camera; the names start at 1.
        for (size_t i = 1; i < positional.size(); ++i) {
            const char* name = positional[i].c_str();
            sTcAttrInfo info{};
            sValue value;
            eTcError status = TcAttrInfo(camera, name, &info);
            if (status == TcErrNone)
                status = ReadValue(camera, name, info, value);
            if (status != TcErrNone) {
                result = Fail("reading " + positional[i] + " of camera " + positional[0], status);
                if (status == TcErrNotFound)
                    std::fprintf(stderr, "tessra: (tessra dump lists the attributes)\n");
            } else if (json) {
                writer.Key(name);
                WriteValue(writer, value);
            } else {
                std::printf("%s = %s\n", name, ValueText(value).c_str());
            }
        }
        // Printed even after failures, so the output is still one complete object, without the
        // names that failed.
        if (json)
            writer.EndObject().Print();
        return result;
    });
}

} // namespace

const sCommand kGetCommand = {
    "get",
    "CAMERA NAME... [--json]",
    "print attributes",
    "Prints \"NAME = value\" for each attribute named (tessra dump lists them all). Each\n"
    "that cannot be read is reported, and the command then exits 1. --json prints one\n"
    "object of name to value instead (numbers as numbers, enumerations and texts as\n"
    "strings), holding the attributes that could be read.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Get,
};

} // namespace cli
