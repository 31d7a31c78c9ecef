// Shared pieces of the capture lab tests: a simulated camera opened through
// the public interface with a small image, frames with their own buffers,
// and a record of what the callbacks saw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../api/LabSupport.h"
#include "core/Status.h"
#include "gige/stream/StreamReceiver.h"

namespace capturelab {

using namespace std::chrono_literals;

// What the frame callbacks saw. A frame's Context[0] points at its log.
struct CallbackLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<eTcError> statuses;
    std::map<sTcFrame*, int> perFrame;
    bool onCallbackThread = true; // every callback ran on "TcFmLoop"

    static void Callback(sTcFrame* frame);
    // For a callback that has queued the frame again: the record is the
    // library's once more, so its status is read before.
    static void Record(sTcFrame* frame, eTcError status);
    size_t Count();
    // True once count callbacks have run; false after a generous limit.
    bool WaitFor(size_t count, std::chrono::milliseconds limit = 20s);
};

// A frame record with a buffer of its own, logging to log.
struct Frame {
    explicit Frame(CallbackLog* log = nullptr, uint32_t bytes = 1 << 20);
    std::vector<uint8_t> buffer;
    sTcFrame record{};
};

// Whether this run receives through the packet ring rather than the
// collector: the suite runs once each way, with TESSRA_PACKET_RING=1 (which
// fails a stream start rather than falling back) or =0.
bool ThroughPacketRing();

class CaptureLab : public ::testing::Test {
protected:
    void TearDown() override;

    // Adds a camera and opens it; small geometry unless told otherwise.
    void Open(const char* profile = "mono", eTcAccess access = TcAccessMaster,
              const std::vector<std::string>& faults = {});
    void SetGeometry(uint32_t width, uint32_t height, uint32_t x = 0, uint32_t y = 0);
    // Capture started and the camera acquiring.
    void Stream();
    tTcStatus Command(const char* name);
    std::string Fault(const std::string& command) { return lab.control("cam1", command); }
    // The stream counters, reached through the library's internals.
    void Stats(sTcStreamStats& stats);
    // Multicast for a master, through its attribute.
    void SetMulticast(bool on);

    // Frames owned by the fixture, so that none is freed before the close
    // in TearDown hands back what a failed test left queued.
    std::vector<Frame>& MakeFrames(size_t count, CallbackLog* log = nullptr,
                                   uint32_t bytes = 1 << 20);
    Frame& MakeFrame(CallbackLog* log = nullptr) { return MakeFrames(1, log)[0]; }

    std::deque<std::vector<Frame>> ownedFrames;
    // Logs that frames of one round of a test report to.
    std::deque<CallbackLog> roundLogs;
    tessra::test::NetLab lab;
    tessra::test::SimCamera added;
    hTcCamera camera = nullptr;
    CallbackLog log;
};

} // namespace capturelab
