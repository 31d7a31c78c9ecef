/*
 * Turns argv into flags, option values, common camera options and positionals, and holds the text
 * parsers the commands share. ParseArguments walks argv once, handing whatever looks like an
 * option to TakeOption, which writes through the pointers in the caller's tables. Counts and the
 * camera address are checked after the walk, because options may follow the positionals they
 * affect. The number and address parsers write their output only on success, so a caller's default
 * survives bad input.
 */
#include "Arguments.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

struct sCommonOption {
    const char* name;
    eCommonOption bit;
    const char* help;
};

// The one list behind both parsing and help. A command accepts an entry only if its common mask
// has the bit.
constexpr sCommonOption kCommonOptions[] = {
    {"--monitor", kOptionMonitor, "open the camera without taking control (reads only)"},
    {"--no-discovery", kOptionNoDiscovery,
     "no discovery broadcasts: the camera is named by its IPv4 address"},
};

const sCommonOption* FindCommon(const std::string& argument)
{
    for (const sCommonOption& option : kCommonOptions)
        if (argument == option.name)
            return &option;
    return nullptr;
}

const sValueOption* FindValue(std::initializer_list<sValueOption> values, const std::string& name)
{
    // shortName may be null, and comparing a std::string with a null pointer is undefined, so it
    // is tested first.
    for (const sValueOption& option : values)
        if ((option.shortName && name == option.shortName) || name == option.longName)
            return &option;
    return nullptr;
}

const sFlag* FindFlag(std::initializer_list<sFlag> flags, const std::string& name)
{
    for (const sFlag& flag : flags)
        if (name == flag.name)
            return &flag;
    return nullptr;
}

std::string UsageLine(const sCommand& command)
{
    std::string line = std::string("tessra ") + command.name;
    if (*command.arguments != '\0')
        line += std::string(" ") + command.arguments;
    return line;
}

// A lone "-" counts as positional. Anything longer that starts with a dash is an option, even
// "-5".
bool LooksLikeOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

// Takes one option at argv[i] (and its value); false with the problem.
bool TakeOption(const sCommand& command, int argc, char** argv, int& i,
                std::initializer_list<sFlag> flags, std::initializer_list<sValueOption> values,
                CameraOptions& options, std::string& problem)
{
    // The command's own names are looked up before the common ones, so they win if both define the
    // same name.
    const std::string argument = argv[i];
    if (const sFlag* flag = FindFlag(flags, argument)) {
        *flag->set = true;
        return true;
    }
    if (const sValueOption* option = FindValue(values, argument)) {
        // The next argument is taken as the value whatever it looks like, so "-n -5" stores "-5".
        // Moving i on keeps the caller's loop from reading it again.
        if (i + 1 >= argc) {
            problem = argument + " needs a value";
            return false;
        }
        *option->value = argv[++i];
        return true;
    }
    const sCommonOption* common = FindCommon(argument);
    if (!common) {
        problem = "unknown option " + argument;
        return false;
    }
    if (!(command.common & common->bit)) {
        problem = std::string(command.name) + " does not take " + argument;
        return false;
    }
    // Relies on there being just two common options: a third would need its own branch here, or it
    // would switch discovery off.
    if (common->bit == kOptionMonitor)
        options.access = TcAccessMonitor;
    else
        options.discovery = false;
    return true;
}

} // namespace

int ParseArguments(const sCommand& command, int argc, char** argv,
                   std::initializer_list<sFlag> flags, std::initializer_list<sValueOption> values,
                   const sPositionals& positionals, CameraOptions& options,
                   std::vector<std::string>& positional)
{
    std::string problem;
    for (int i = 0; i < argc; ++i) {
        if (!LooksLikeOption(argv[i])) {
            positional.emplace_back(argv[i]);
            continue;
        }
        if (!TakeOption(command, argc, argv, i, flags, values, options, problem))
            return UsageError(problem, command);
    }
    if (positional.size() < positionals.least || positional.size() > positionals.most)
        return UsageError(positionals.problem, command);
    uint32_t address = 0;
    // Runs after the loop so that --no-discovery works before or after the camera. The parsed
    // address is dropped; only its validity matters here.
    if (positionals.camera && !options.discovery && !positional.empty() &&
        !ParseIpv4(positional[0], address))
        return UsageError("with --no-discovery a camera is named by its IPv4 address, and \"" +
                              positional[0] + "\" is none",
                          command);
    return 0;
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

int Help(const sCommand& command)
{
    std::printf("usage: %s\n%s", UsageLine(command).c_str(), command.details);
    // The heading goes out with the first option that applies, so a command taking none prints no
    // empty section.
    bool first = true;
    for (const sCommonOption& option : kCommonOptions) {
        if (!(command.common & option.bit))
            continue;
        std::printf("%s  %-16s %s\n", first ? "common options:\n" : "", option.name, option.help);
        first = false;
    }
    if (command.common & kOptionNoDiscovery)
        std::printf("CAMERA is a unique id (decimal or 0x-hex), an IPv4 address, a serial text\n"
                    "or a display name (tessra list shows them).\n");
    return 0;
}

int UsageError(const std::string& problem, const sCommand& command)
{
    std::fprintf(stderr, "tessra: %s\nusage: %s\n(tessra %s --help says more)\n", problem.c_str(),
                 UsageLine(command).c_str(), command.name);
    return 2;
}

bool ParseUint32(const std::string& text, uint32_t& value)
{
    // Decimal, or hexadecimal after "0x": a leading 0 never means octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number;
    // demanding a digit first rules that out. A letter in decimal text passes here but stops
    // strtoull at once, so the end check rejects it.
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // errno catches values beyond 64 bits, the last test those beyond 32: 4294967295 passes,
    // 4294967296 does not.
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseSeconds(const std::string& text, double& seconds)
{
    constexpr double kMostSeconds = 86400;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // Infinity fails the upper bound.
    if (text.empty() || *end != '\0' || !(parsed > 0 && parsed <= kMostSeconds))
        return false;
    seconds = parsed;
    return true;
}

bool ParseIpv4(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    // inet_pton answers 1 only for a complete dotted address, so host names and short forms such
    // as "10.1" fail.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

} // namespace cli
