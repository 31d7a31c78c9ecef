/*
 * Checks the text that Trace and Report hand to a sink, using one that appends each line to a
 * vector. The sink is global, so the fixture installs it before a test and removes it afterwards;
 * otherwise later output would go into a destroyed vector. A line is a six-character prefix, the
 * text and a line feed, cut at 255 characters.
 */
#include "core/Trace.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Captured {
    std::vector<std::string> lines;
};

void Capture(const char* line, void* context)
{
    static_cast<Captured*>(context)->lines.emplace_back(line);
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { TcSetTraceSink(&Capture, &captured); }
    void TearDown() override { TcSetTraceSink(nullptr, nullptr); }
    Captured captured;
};

} // namespace

TEST_F(TraceTest, LinesCarryPrefixTagAndLineFeed)
{
    Trace("Got event %u for camera %u", 40001u, 77u);
    Report("The camera must be locked!");
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0], "Tc<T> Got event 40001 for camera 77\n");
    EXPECT_EQ(captured.lines[1], "Tc<D> The camera must be locked!\n");
}

TEST_F(TraceTest, LongExpansionIsCutAt255NotDropped)
{
    std::string long_text(400, 'x');
    Trace("%s", long_text.c_str());
    ASSERT_EQ(captured.lines.size(), 1u);
    // The limit counts the prefix, so at most 249 of the 400 letters survive.
    EXPECT_EQ(captured.lines[0].size(), 255u);
    EXPECT_EQ(captured.lines[0].rfind("Tc<T> xxx", 0), 0u);
}

TEST_F(TraceTest, FormatCutInsideAConversionIsSafe)
{
    // 6 characters of prefix leave 249 for the format; the cut falls on "%l".
    std::string format(247, 'a');
    // 247 + 3 = 250 characters, one more than fit, so the u is lost.
    format += "%lu";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Trace(format.c_str(), 5ul);
#pragma GCC diagnostic pop
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0], "Tc<T> " + std::string(247, 'a'));
}

// Plain TEST instead of the fixture, so that no sink is installed.
TEST(TraceSilent, NoSinkMeansNoOutputAndNoCrash)
{
    testing::internal::CaptureStderr();
    Trace("nobody listens %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
