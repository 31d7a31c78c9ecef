// A host with two adapters on the same segment hears every discovery
// answer twice: the camera must still be one camera, added once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "NetLab.h"
#include "StatusTesting.h"
#include "core/Trace.h"
#include "tessra.h"

using namespace std::chrono_literals;

namespace {

std::atomic<int> adds{0};
std::atomic<int> removes{0};

void Count(void*, eTcInterface, eTcLinkEvent event, uint32_t)
{
    ++(event == TcLinkAdd ? adds : removes);
}

struct Lines {
    std::atomic<int> detected{0};
    std::atomic<int> changed{0};
    std::atomic<int> adapters{0};
};

void Watch(const char* line, void* context)
{
    auto* lines = static_cast<Lines*>(context);
    std::string text(line);
    if (text.find(" detected") != std::string::npos)
        ++lines->detected;
    if (text.find("something have changed") != std::string::npos)
        ++lines->changed;
    if (text.find("setting-up on") != std::string::npos)
        ++lines->adapters;
}

} // namespace

TEST(TwoAdapters, EachAnswerIsTakenOnce)
{
    tessra::test::NetLab lab;
    lab.addCamera("cam1");
    Lines lines;
    TcSetTraceSink(&Watch, &lines);
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&Count, TcLinkAdd, nullptr), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&Count, TcLinkRemove, nullptr), TcErrNone);
    std::this_thread::sleep_for(5s); // five discovery rounds through both adapters
    EXPECT_EQ(TcCameraCount(), 1u);
    EXPECT_EQ(adds.load(), 1);
    EXPECT_EQ(removes.load(), 0);
    EXPECT_EQ(lines.adapters.load(), 2); // the answers really came twice
    EXPECT_EQ(lines.detected.load(), 1);
    EXPECT_EQ(lines.changed.load(), 0);
    TcLinkCallbackUnRegister(&Count, TcLinkAdd);
    TcLinkCallbackUnRegister(&Count, TcLinkRemove);
    TcUnInitialize();
    TcSetTraceSink(nullptr, nullptr);
}
