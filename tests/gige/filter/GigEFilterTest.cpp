// The packet-filter stream object over a scripted device, on an adapter of
// a private network namespace.
#include "gige/filter/GigEFilter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <future>
#include <map>
#include <vector>

#include "FilterDouble.h"
#include "StatusTesting.h"
#include "attributes/catalogue/StatsAttributes.h"
#include "support/PrivateNetwork.h"

using namespace filtertest;
using namespace std::chrono_literals;

namespace {

// Drives cTcGigEFilter over the scripted device and checks both directions: the bytes it puts into
// requests, and what it makes of status words, completions and statistics. SetUp gives the host
// address to one end of a veth pair, creates the script and installs the double, and Make then
// opens the stream. A typical test queues frames from NewFrame, has the script complete or abort
// them and collects them with Next. TearDown releases the stream while the script it talks to
// still exists.
constexpr uint8_t kHostMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x01, 0x01};
constexpr uint8_t kFarMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x01, 0x02};
constexpr uint32_t kHost = 0x0A4F0201; // 10.79.2.1
constexpr uint32_t kImageBytes = 64;
constexpr uint32_t kRgb8 = 0x02180014;

// Copies the bytes out because a field in a byte vector need not be aligned for a 32-bit read. The
// value is taken in host byte order, and offset + 4 must lie within the vector.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

class Filter : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tctest::InPrivateNetwork());
        tctest::sTestLinkEnd hostEnd{"tcfnear0", {}, "10.79.2.1/24"};
        tctest::sTestLinkEnd farEnd{"tcffar0", {}, "10.79.2.2/24"};
        std::memcpy(hostEnd.mac, kHostMac, kTcMacSize);
        std::memcpy(farEnd.mac, kFarMac, kTcMacSize);
        ASSERT_EQ(tctest::AddVethPair(hostEnd, farEnd), "");
        // Set only once the pair exists, so that TearDown does not try to delete a link that a
        // failed SetUp never made.
        linked = true;
        script = new sScript;
        TcInstallFilterDevice(&OpenDouble);
    }

    void TearDown() override
    {
        // The stream goes first because its release may still send requests, and the double
        // answers them from the script.
        stream.reset();
        TcInstallFilterDevice(nullptr);
        delete script;
        script = nullptr;
        if (linked) {
            EXPECT_EQ(tctest::DeleteLink("tcfnear0"), "");
        }
    }

    void Make()
    {
        stream = std::make_unique<cTcGigEFilter>(kHostMac, kHost, 0);
        ASSERT_EQ(stream->Status(), 0u);
        // The stream was made with 0 as its last argument and must still report a local port; the
        // configure request is later checked for the same one.
        ASSERT_NE(stream->LocalPort(), 0);
    }

    sTcFrame& NewFrame()
    {
        // Frames are held by pointer and each image has a vector of its own, so growing either
        // list moves neither the frame nor the bytes that a queued request points at.
        frames.push_back(std::make_unique<sTcFrame>());
        buffers.push_back(std::vector<uint8_t>(kImageBytes));
        sTcFrame& frame = *frames.back();
        frame.ImageBuffer = buffers.back().data();
        frame.ImageBufferSize = kImageBytes;
        return frame;
    }

    // The next finished frame; nullptr when none comes (the test then fails
    // instead of hanging).
    sTcFrame* Next(tTcStatus& result, uint32_t& slot)
    {
        // NextDone may block for as long as nothing finishes, so it runs on another thread and the
        // wait here is limited.
        auto next = std::async(std::launch::async, [&] {
            sTcFrame* frame = nullptr;
            result = stream->NextDone(frame, slot);
            return frame;
        });
        if (next.wait_for(20s) != std::future_status::ready) {
            script->AbortAll(); // releases the wait so the test can end
            // The script's abort finishes pending requests, and this one also wakes a NextDone
            // that has nothing outstanding. One of them has to work: on return, the destructor of
            // a future from std::async waits for its thread.
            stream->AbortAll().Ignore();
            return nullptr;
        }
        return next.get();
    }

    // For tests that care only which frame came back; the result and the slot are dropped.
    sTcFrame* Next()
    {
        tTcStatus result;
        uint32_t slot = 0;
        return Next(result, slot);
    }

    bool linked = false;
    std::unique_ptr<cTcGigEFilter> stream;
    std::vector<std::unique_ptr<sTcFrame>> frames;
    std::vector<std::vector<uint8_t>> buffers;
};

TEST_F(Filter, VersionText)
{
    struct sCase {
        bool present;
        bool answers;
        uint32_t major, minor;
        const char* shown;
    };
    // The minor number is padded to two digits, so 2 and 3 show as 2.03. A device that answers 0.0
    // or fails the version request shows as <1.10, and one that cannot be opened as n/a.
    const sCase cases[] = {
        {true, true, 1, 24, "1.24"},   {true, true, 2, 3, "2.03"},  {true, true, 0, 0, "<1.10"},
        {true, false, 1, 24, "<1.10"}, {false, true, 1, 24, "n/a"},
    };
    for (const sCase& c : cases) {
        script->present = c.present;
        script->major = c.major;
        script->minor = c.minor;
        // The cases share one script, so a failure set for one case must not carry over into the
        // next.
        script->failing.clear();
        if (!c.answers)
            script->failing[filter::kVersion] = tTcStatus::SystemFailure;
        cTcGigEAttrFilterVersion attribute;
        const char* shown = nullptr;
        ASSERT_EQ(attribute.GetString(shown), 0u);
        EXPECT_STREQ(shown, c.shown) << c.major << "." << c.minor;
    }
}

TEST_F(Filter, BoundOnlyWithStateFive)
{
    EXPECT_TRUE(TcIsDriverBound(kHostMac));
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].code, filter::kBoundCheck);
    EXPECT_EQ(std::memcmp(script->calls[0].input.data(), kHostMac, kTcMacSize), 0);
    script->boundState = 4;
    EXPECT_FALSE(TcIsDriverBound(kHostMac));
    script->boundState = filter::kStateBound;
    // The state word says bound again, so only the non-zero status word is left as a reason to
    // answer false.
    script->statusWord[filter::kBoundCheck] = 1;
    EXPECT_FALSE(TcIsDriverBound(kHostMac));
    script->present = false;
    EXPECT_FALSE(TcIsDriverBound(kHostMac));
}

TEST_F(Filter, WithoutDeviceNoStream)
{
    script->present = false;
    cTcGigEFilter absent(kHostMac, kHost, 0);
    // A constructor returns nothing, so the NotFound from OpenDouble has to show up in Status.
    EXPECT_EQ(absent.Status(), TcErrNotFound);
}

TEST_F(Filter, StatusWords)
{
    Make();
    struct sCase {
        uint32_t word;
        uint32_t result;
    };
    // Word 0 is success and kStatusRefused has an error of its own. Word 7 is neither of them and
    // must come out as code 1004.
    const sCase cases[] = {{0, 0}, {filter::kStatusRefused, TcErrInternalFault}, {7, 1004}};
    for (const sCase& c : cases) {
        for (uint32_t code : {filter::kStart, filter::kStop, filter::kUnregister, filter::kAbort})
            script->statusWord[code] = c.word;
        EXPECT_EQ(stream->Start(), c.result) << c.word;
        EXPECT_EQ(stream->Stop(), c.result) << c.word;
        EXPECT_EQ(stream->Unregister(), c.result) << c.word;
        EXPECT_EQ(stream->AbortAll(), c.result) << c.word;
    }
    // The start status word is still 7 from the last case, yet the expected error is the device's
    // own: a call that failed brings no status word to translate.
    script->failing[filter::kStart] = tTcStatus::Resources;
    EXPECT_EQ(stream->Start(), TcErrResources);
}

TEST_F(Filter, RequestsCarryTheKeyAndZeroes)
{
    Make();
    sTcFilterConfig config;
    const uint8_t cameraMac[kTcMacSize] = {0, 1, 2, 3, 4, 5};
    std::memcpy(config.cameraMac, cameraMac, kTcMacSize);
    config.cameraAddress = 0x0A4F0202;
    config.controlPort = 3956;
    config.packetSize = 1500;
    config.resend = true;
    config.sensorWidth = 1280;
    config.sensorHeight = 1024;
    ASSERT_EQ(stream->Configure(config), 0u);
    sTcFrame& frame = NewFrame();
    ASSERT_EQ(stream->Queue(&frame, 3), 0u);

    // Making the stream sent no request, so call 0 is the configuration and call 1 the queued
    // frame.
    ASSERT_EQ(script->calls.size(), 2u);
    const std::vector<uint8_t>& cfg = script->calls[0].input;
    ASSERT_EQ(cfg.size(), filter::kConfigureInput);
    EXPECT_EQ(std::memcmp(cfg.data(), kHostMac, kTcMacSize), 0);
    EXPECT_EQ(std::memcmp(cfg.data() + filter::kCfgCameraMac, cameraMac, kTcMacSize), 0);
    // Addresses travel in network byte order, while the packet size and the sensor size below are
    // compared as host-order words.
    EXPECT_EQ(Word(cfg, filter::kCfgHostIp), htonl(kHost));
    EXPECT_EQ(Word(cfg, filter::kCfgCameraIp), htonl(0x0A4F0202));
    uint16_t port = 0;
    std::memcpy(&port, cfg.data() + filter::kCfgStreamPort, 2);
    EXPECT_EQ(port, stream->LocalPort());
    EXPECT_EQ(Word(cfg, filter::kCfgPacketSize), 1500u);
    EXPECT_EQ(cfg[filter::kCfgResend], 1);
    EXPECT_EQ(Word(cfg, filter::kCfgSensorWidth), 1280u);
    EXPECT_EQ(Word(cfg, filter::kCfgSensorHeight), 1024u);
    // The double logs the whole input, so a stray byte in a gap between the fields would show
    // here; gaps must go out as zero.
    for (uint32_t unused = 28; unused < 32; ++unused)
        EXPECT_EQ(cfg[unused], 0) << unused;
    for (uint32_t unused = 44; unused < filter::kConfigureInput; ++unused)
        EXPECT_EQ(cfg[unused], 0) << unused;

    const std::vector<uint8_t>& queued = script->calls[1].input;
    EXPECT_EQ(std::memcmp(queued.data(), kHostMac, kTcMacSize), 0);
    uint64_t address = 0;
    std::memcpy(&address, queued.data() + filter::kQImage, sizeof address);
    // The device is given the frame's own buffer and not a copy, as a 64-bit address, so the
    // buffer has to stay put until the frame comes back.
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(frame.ImageBuffer));
    EXPECT_EQ(Word(queued, filter::kQImageSize), kImageBytes);
    for (uint32_t unused = filter::kQAncillarySize + 4; unused < filter::kQueueInput; ++unused)
        EXPECT_EQ(queued[unused], 0) << unused;
}

TEST_F(Filter, Completions)
{
    Make();
    // Every case reports these same fields, so zeroes in a case without fields mean that the
    // stream ignored them, not that none came.
    const std::map<uint32_t, uint32_t> reported = {
        {filter::kQTimeHigh, 7},        {filter::kQTimeLow, 8}, {filter::kQImageBytes, 48},
        {filter::kQPixelFormat, kRgb8}, {filter::kQOffsetX, 2}, {filter::kQOffsetY, 4},
        {filter::kQWidth, 8},           {filter::kQHeight, 6},  {filter::kQBlockId, 99},
    };
    struct sCase {
        uint32_t completion;
        uint32_t status;
        bool fields;
    };
    // Missing and incomplete frames both become TcErrDataMissing but still carry their geometry,
    // since part of the image may be usable. The other failures bring none, and 0x4711, which is
    // none of the codes above it, ends as an internal fault.
    const sCase cases[] = {
        {filter::kFrameComplete, TcErrNone, true},
        {filter::kFrameMissing, TcErrDataMissing, true},
        {filter::kFrameIncomplete, TcErrDataMissing, true},
        {filter::kFrameAborted, TcErrCancelled, false},
        {filter::kFrameTooLarge, TcErrBufferTooSmall, false},
        {filter::kFrameUnknownFormat, TcErrInvalidSetup, false},
        {0x4711, TcErrInternalFault, false},
    };
    for (const sCase& c : cases) {
        sTcFrame& frame = NewFrame();
        ASSERT_EQ(stream->Queue(&frame, 5), 0u);
        script->CompleteOldest(c.completion, reported);
        tTcStatus result;
        uint32_t slot = 0;
        ASSERT_EQ(Next(result, slot), &frame);
        // The call's result and the frame's status are separate: NextDone succeeds even when the
        // frame it hands back was cancelled or did not fit.
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(slot, 5u);
        EXPECT_EQ(frame.Status, c.status) << std::hex << c.completion;
        // 48 is below the 64 bytes of the buffer, so the reported size comes through uncut.
        EXPECT_EQ(frame.ImageSize, c.fields ? 48u : 0u) << std::hex << c.completion;
        EXPECT_EQ(frame.Width, c.fields ? 8u : 0u);
        EXPECT_EQ(frame.Height, c.fields ? 6u : 0u);
        EXPECT_EQ(frame.RegionX, c.fields ? 2u : 0u);
        EXPECT_EQ(frame.RegionY, c.fields ? 4u : 0u);
        EXPECT_EQ(frame.FrameCount, c.fields ? 99u : 0u);
        EXPECT_EQ(frame.TimestampHi, c.fields ? 7u : 0u);
        EXPECT_EQ(frame.TimestampLo, c.fields ? 8u : 0u);
        EXPECT_EQ(frame.Format, c.fields ? TcFmtRgb24 : TcFmtMono8);
    }
}

// A frame given up before its leader came (pixel format word 0), or whose
// format the library does not know, keeps the geometry it was queued with.
TEST_F(Filter, OnlyAKnownPixelFormatBringsGeometry)
{
    Make();
    for (uint32_t code : {0u, 0x01080099u}) {
        sTcFrame& frame = NewFrame();
        // The queued values differ from the reported ones (width 7 against 8, height 5 against 6,
        // region 3 against 2), so an overwritten field cannot pass by chance.
        frame.Width = 7;
        frame.Height = 5;
        frame.RegionX = 3;
        frame.Format = TcFmtRgb48;
        ASSERT_EQ(stream->Queue(&frame, 5), 0u);
        script->CompleteOldest(filter::kFrameMissing, {{filter::kQImageBytes, 48},
                                                       {filter::kQPixelFormat, code},
                                                       {filter::kQWidth, 8},
                                                       {filter::kQHeight, 6},
                                                       {filter::kQOffsetX, 2}});
        tTcStatus result;
        uint32_t slot = 0;
        ASSERT_EQ(Next(result, slot), &frame);
        EXPECT_EQ(frame.Status, TcErrDataMissing) << std::hex << code;
        // The byte count does not hang on the pixel format: it is taken over even where the
        // geometry is not.
        EXPECT_EQ(frame.ImageSize, 48u) << std::hex << code;
        EXPECT_EQ(frame.Width, 7u) << std::hex << code;
        EXPECT_EQ(frame.Height, 5u) << std::hex << code;
        EXPECT_EQ(frame.RegionX, 3u) << std::hex << code;
        EXPECT_EQ(frame.Format, TcFmtRgb48) << std::hex << code;
    }
}

TEST_F(Filter, SizesNeverExceedTheBuffers)
{
    Make();
    sTcFrame& frame = NewFrame();
    std::vector<uint8_t> ancillary(16);
    frame.AncillaryBuffer = ancillary.data();
    frame.AncillaryBufferSize = 16;
    ASSERT_EQ(stream->Queue(&frame, 0), 0u);
    // The device claims 1 GiB for a 64-byte image buffer and 17 bytes for a 16-byte ancillary
    // buffer. Both counts must be cut to the buffer sizes, or whoever reads the frame by them
    // would run past the end.
    script->CompleteOldest(filter::kFrameComplete,
                           {{filter::kQImageBytes, 1u << 30}, {filter::kQAncillaryBytes, 17}});
    ASSERT_EQ(Next(), &frame);
    EXPECT_EQ(frame.ImageSize, kImageBytes);
    EXPECT_EQ(frame.AncillarySize, 16u);
}

TEST_F(Filter, DeviceFailures)
{
    Make();
    struct sCase {
        uint32_t result;
        uint32_t status;
        uint32_t returned;
    };
    // The request's own result outweighs its completion word, which says kFrameComplete in both
    // cases. TcErrBadSequence turns into TcErrBandwidth for the frame and the call alike, while
    // TcErrResources is returned unchanged and the frame gets TcErrInternalFault.
    const sCase cases[] = {{TcErrBadSequence, TcErrBandwidth, TcErrBandwidth},
                           {TcErrResources, TcErrInternalFault, TcErrResources}};
    for (const sCase& c : cases) {
        sTcFrame& frame = NewFrame();
        ASSERT_EQ(stream->Queue(&frame, 0), 0u);
        script->CompleteOldest(filter::kFrameComplete, {}, c.result);
        tTcStatus result;
        uint32_t slot = 0;
        ASSERT_EQ(Next(result, slot), &frame);
        EXPECT_EQ(result, c.returned);
        EXPECT_EQ(frame.Status, c.status);
    }
    script->refuseSubmit = true;
    // A frame whose submission was refused must not count as outstanding; the NextDone below would
    // otherwise have something to hand back.
    EXPECT_EQ(stream->Queue(&NewFrame(), 0), TcErrResources);
    // Nothing outstanding: NextDone sleeps until an abort that finds
    // nothing to hand back wakes it empty-handed.
    auto next = std::async(std::launch::async, [&] {
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        tTcStatus result = stream->NextDone(frame, slot);
        return std::make_pair(frame, result);
    });
    // The other thread may not have reached NextDone when the first abort goes out, so the abort
    // is repeated about every 10 ms until the call returns or 20 s have passed.
    for (auto until = std::chrono::steady_clock::now() + 20s;
         next.wait_for(10ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < until;)
        stream->AbortAll().Ignore();
    ASSERT_EQ(next.wait_for(0s), std::future_status::ready);
    auto [frame, result] = next.get();
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(result, 1006u);
}

TEST_F(Filter, AbortHandsBackInQueueingOrder)
{
    Make();
    std::vector<sTcFrame*> queued;
    for (uint32_t slot = 0; slot < 3; ++slot) {
        queued.push_back(&NewFrame());
        ASSERT_EQ(stream->Queue(queued.back(), slot), 0u);
    }
    // abortLater is off, so the double completes all three requests inside this call, oldest
    // first.
    ASSERT_EQ(stream->AbortAll(), 0u);
    for (uint32_t i = 0; i < 3; ++i) {
        tTcStatus result;
        // No frame here was queued with slot 99, so a slot that NextDone failed to write would be
        // noticed.
        uint32_t slot = 99;
        ASSERT_EQ(Next(result, slot), queued[i]);
        EXPECT_EQ(slot, i);
        EXPECT_EQ(queued[i]->Status, TcErrCancelled);
    }
}

TEST_F(Filter, AtMostAHundredOutstanding)
{
    Make();
    // The double completes nothing by itself, so each queued frame keeps its record and the one
    // after kMaxOutstanding finds none free.
    for (size_t i = 0; i < cTcGigEFilter::kMaxOutstanding; ++i)
        ASSERT_EQ(stream->Queue(&NewFrame(), 0), 0u) << i;
    EXPECT_EQ(stream->Queue(&NewFrame(), 0), TcErrQueueFull);
    // A record taken back makes room again, and is used again.
    script->CompleteOldest(filter::kFrameComplete);
    ASSERT_NE(Next(), nullptr);
    EXPECT_EQ(stream->Queue(&NewFrame(), 0), 0u);
}

TEST_F(Filter, Statistics)
{
    Make();
    stream->SetTimestampFrequency(1000000); // a tick is 1 us
    // The index is the word's position in the answer. Word 0 is the status, which the double takes
    // from statusWord and not from this array.
    uint32_t* s = script->statistics;
    s[1] = 11;    // resent
    s[2] = 12;    // requested
    s[3] = 13;    // received
    s[4] = 14;    // missed
    s[5] = 15;    // erroneous
    s[6] = 16;    // dropped
    s[7] = 17;    // completed
    s[8] = 18;    // recovered
    s[9] = 40000; // ticks between images
    sTcStreamStats stats;
    // Marked beforehand to show that GetStats leaves these two words as the caller had them.
    stats.unused[0] = 0xAA;
    stats.unused[1] = 0xBB;
    stream->GetStats(stats);
    EXPECT_EQ(stats.packetsResent, 11u);
    EXPECT_EQ(stats.packetsRequested, 12u);
    EXPECT_EQ(stats.packetsReceived, 13u);
    EXPECT_EQ(stats.packetsMissed, 14u);
    EXPECT_EQ(stats.packetsErroneous, 15u);
    EXPECT_EQ(stats.framesDropped, 16u);
    EXPECT_EQ(stats.framesCompleted, 17u);
    EXPECT_EQ(stats.framesRecovered, 18u);
    // 40000 ticks of 1 us are 40000 us, and the interval is given in milliseconds, hence 40.
    EXPECT_FLOAT_EQ(stats.frameInterval, 40.0f);
    EXPECT_EQ(stats.unused[0], 0xAAu);
    EXPECT_EQ(stats.unused[1], 0xBBu);

    // A failing read answers the last good block.
    s[3] = 1000;
    // The device would now report 1000 received packets but refuses the read, so the 13 below can
    // only come from the block kept earlier.
    script->statusWord[filter::kStatistics] = filter::kStatusRefused;
    sTcStreamStats again;
    stream->GetStats(again);
    EXPECT_EQ(again.packetsReceived, 13u);
    // The refusal is lifted so that the next read fails for one reason only, the device call
    // itself.
    script->statusWord.erase(filter::kStatistics);
    script->failing[filter::kStatistics] = tTcStatus::SystemFailure;
    stream->GetStats(again);
    EXPECT_EQ(again.packetsReceived, 13u);

    // Configuring clears it.
    script->failing.clear();
    ASSERT_EQ(stream->Configure(sTcFilterConfig{}), 0u);
    // With reads failing again, GetStats can only show the kept block. The struct still holds 13
    // from the last call, so the 0 below has to be written by GetStats.
    script->failing[filter::kStatistics] = tTcStatus::SystemFailure;
    stream->GetStats(again);
    EXPECT_EQ(again.packetsReceived, 0u);
}

// The device completes the aborted requests late, after the release
// began: the records and buffers it writes into must still be there.
TEST_F(Filter, ReleaseWaitsForOutstandingRequests)
{
    Make();
    script->abortLater = true;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(stream->Queue(&NewFrame(), 0), 0u);
    // The abort is answered before any request is done, so the release has to wait for all four
    // completions and not just for that answer.
    stream.reset();
    // A completer thread may still be on its way out of AbortAll, so the list is read under its
    // lock.
    std::lock_guard guard(script->mutex);
    EXPECT_TRUE(script->pending.empty());
}

} // namespace
