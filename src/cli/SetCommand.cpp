/*
 * Writes attributes given as NAME=VALUE and prints what the camera then holds. Set splits all the
 * words before the camera is opened, so a malformed one means nothing is written; SetOne then
 * handles each pair in the order typed.
 */
#include <cstdio>
#include <utility>

#include "AttributeValue.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

using tAssignment = std::pair<std::string, std::string>;

// Writes one value and prints what the camera holds afterwards; when the
// value is refused as out of range or no value of the type, says what the
// attribute takes.
int SetOne(hTcCamera camera, const std::string& cameraName, const tAssignment& assignment)
{
    const char* name = assignment.first.c_str();
    const std::string what =
        "setting " + assignment.first + "=" + assignment.second + " on camera " + cameraName;
    // The attribute's description is needed first: writing, reading back and naming the range all
    // depend on it.
    sTcAttrInfo info{};
    if (eTcError status = TcAttrInfo(camera, name, &info); status != TcErrNone)
        return Fail(what, status);
    if (eTcError status = WriteValueText(camera, name, info, assignment.second);
        status != TcErrNone) {
        const int result = Fail(what, status);
        // These two errors concern the value itself, so the accepted range helps; for other errors
        // it would mislead.
        if (status == TcErrOutOfRange || status == TcErrBadParameter)
            if (const std::string range = RangeText(camera, name, info); !range.empty())
                std::fprintf(stderr, "tessra: %s takes %s\n", name, range.c_str());
        return result;
    }
    std::string value;
    // A write-only attribute, or a read that fails, prints nothing and still counts as success,
    // because the write itself went through.
    if ((info.flags & TcFlagRead) && ReadValueText(camera, name, info, value) == TcErrNone)
        std::printf("%s = %s\n", name, value.c_str());
    return 0;
}

int Set(const sCommand& command, int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage =
            ParseArguments(command, argc, argv, {}, {},
                           {2, kNoLimit, "set takes a camera and at least one NAME=VALUE", true},
                           options, positional))
        return usage;
    std::vector<tAssignment> assignments;
    for (size_t i = 1; i < positional.size(); ++i) {
        const size_t equals = positional[i].find('=');
        // An empty name is refused, but an empty value is not: "Name=" is passed on with empty
        // text. The first "=" splits, so a value may contain more of them.
        if (equals == 0 || equals == std::string::npos)
            return UsageError("\"" + positional[i] + "\" is not NAME=VALUE", command);
        assignments.emplace_back(positional[i].substr(0, equals), positional[i].substr(equals + 1));
    }
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        int result = 0;
        // A failure does not stop the loop. With three assignments and the second refused, the
        // third is still written and the command exits 1.
        for (const tAssignment& assignment : assignments)
            if (SetOne(camera, positional[0], assignment) != 0)
                result = 1;
        return result;
    });
}

} // namespace

const sCommand kSetCommand = {
    "set",
    "CAMERA NAME=VALUE...",
    "write attributes and print what the camera holds",
    "Writes each value in turn and prints \"NAME = value\" as the camera holds it\n"
    "afterwards (it may round). A value out of range, or no value of the attribute's\n"
    "type, is refused with what the attribute takes; the command then exits 1.\n"
    "Numbers are decimal, or hexadecimal after 0x; enumerations take an entry's name.\n",
    kOptionNoDiscovery,
    Set,
};

} // namespace cli
