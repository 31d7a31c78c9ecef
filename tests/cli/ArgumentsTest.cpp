// Reading a command's arguments: numbers as the tool documents them
// (decimal or 0x-hex, never octal), options wherever they stand, and the
// problems that must be usage errors before any camera is asked.
#include "Arguments.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// Runs the argument readers over literal texts and checks both the return code and what they leave
// behind. ParseUint32 is driven by a table of texts. ParseArguments is reached through Parse,
// which fixes one flag, one option with a value and a single camera, so a case differs only in its
// command and words. The two sCommand constants differ in the common option they accept. A return
// of 0 means the words were read, 2 a usage error.
TEST(Arguments, NumbersAreDecimalOrHexadecimal)
{
    struct Case {
        const char* text;
        bool parses;
        uint32_t value;
    };
    // The limits come in pairs: 4294967295 is the largest uint32_t and 4294967296 one past it, and
    // the same step is tried in hex. Signs, a leading blank, a bare "0x" and trailing letters are
    // refused, not skipped.
    const Case cases[] = {
        {"0", true, 0},
        {"010", true, 10}, // not octal
        {"4294967295", true, 4294967295u},
        {"0x0D08", true, 0xD08},
        {"0XFFFFFFFF", true, 0xFFFFFFFF},
        {"4294967296", false, 0},
        {"0x100000000", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"0x-1", false, 0},
        {"12abc", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ParseUint32(c.text, value), c.parses) << c.text;
        EXPECT_EQ(value, c.value) << c.text << ": a refused text leaves the value alone";
    }
}

// Fills the handler slot that sCommand needs; the tests look at parsing alone.
int Nothing(const sCommand&, int, char**)
{
    return 0;
}

// Takes --monitor but not --no-discovery, which is why the latter is a usage error for this
// command.
const sCommand kTest = {"test", "CAMERA [-n N] [--json]", "", "", kOptionMonitor, Nothing};
const sCommand kTestNoDiscovery = {"test", "CAMERA", "", "", kOptionNoDiscovery, Nothing};

// Takes the words by value, because argv needs writable characters that stay alive through the
// call. No program name goes in front: the first word is already an argument.
int Parse(const sCommand& command, std::vector<std::string> words, CameraOptions& options,
          std::vector<std::string>& positional, bool& json, std::string& count)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // Both spellings, -n and --frames, store into count. The limits 1, 1 make no camera as wrong
    // as two.
    return ParseArguments(command, static_cast<int>(argv.size()), argv.data(), {{"--json", &json}},
                          {{"-n", "--frames", &count}}, {1, 1, "one camera", true}, options,
                          positional);
}

TEST(Arguments, OptionsMayStandAnywhere)
{
    CameraOptions options;
    std::vector<std::string> positional;
    bool json = false;
    std::string count;
    // The camera stands between options, and -n takes the next word, so "-3" is not looked up as
    // an option.
    ASSERT_EQ(
        Parse(kTest, {"--json", "7", "--monitor", "-n", "-3"}, options, positional, json, count),
        0);
    EXPECT_EQ(positional, std::vector<std::string>{"7"});
    EXPECT_TRUE(json);
    EXPECT_EQ(count, "-3") << "a value is taken whatever it looks like";
    EXPECT_EQ(options.access, TcAccessMonitor);
    EXPECT_TRUE(options.discovery);
}

TEST(Arguments, ProblemsAreUsageErrors)
{
    struct Case {
        const char* what;
        const sCommand& command;
        std::vector<std::string> words;
    };
    // In the last two rows the option itself is accepted; the camera's id or name is what cannot
    // be used without discovery.
    const Case cases[] = {
        {"an unknown long option", kTest, {"7", "--bogus"}},
        {"an unknown short option", kTest, {"7", "-x"}},
        {"a value missing", kTest, {"7", "-n"}},
        {"a common option the command does not take", kTest, {"7", "--no-discovery"}},
        {"no camera", kTest, {"--json"}},
        {"two cameras", kTest, {"7", "8"}},
        {"an id without discovery", kTestNoDiscovery, {"--no-discovery", "7"}},
        {"a name without discovery", kTestNoDiscovery, {"--no-discovery", "TS-1360M"}},
    };
    for (const Case& c : cases) {
        CameraOptions options;
        std::vector<std::string> positional;
        bool json = false;
        std::string count;
        EXPECT_EQ(Parse(c.command, c.words, options, positional, json, count), 2) << c.what;
    }
    CameraOptions options;
    std::vector<std::string> positional;
    bool json = false;
    std::string count;
    // Same command and option as the last two rows above, with only the camera's form changed.
    EXPECT_EQ(Parse(kTestNoDiscovery, {"--no-discovery", "192.168.77.11"}, options, positional,
                    json, count),
              0)
        << "an address needs no discovery";
    EXPECT_FALSE(options.discovery);
}

} // namespace
} // namespace cli
