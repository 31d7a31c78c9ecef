// A running capture for the commands that stream: a ring of frames that
// queue themselves again from their completion callback, acquisition
// started and stopped around it, frames counted by status.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tessra.h"

namespace cli {

struct sFrameCounts {
    uint64_t complete = 0;
    uint64_t missing = 0;   // some data could not be recovered
    uint64_t tooSmall = 0;  // the image did not fit the buffer
    uint64_t cancelled = 0; // handed back before the capture was stopped
    uint64_t other = 0;
    uint64_t bytes = 0; // image bytes of the complete frames
};

class Capture {
public:
    // Called on the library's frame thread with each complete frame, before
    // it is queued again; the buffer is valid only during the call.
    using tSink = std::function<void(const sTcFrame&)>;

    Capture(hTcCamera camera, bool control, tSink sink);
    ~Capture(); // stops
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Sizes the buffers, starts the capture, queues the ring and starts
    // acquisition (with control). On failure `step` says what failed; what
    // was started is stopped again.
    eTcError Start(std::string& step);
    // Stops acquisition and capture and waits until every frame is back.
    void Stop();

    // TcErrNone while the capture runs; TcErrUnplugged once the library
    // ended it because the camera was lost (it hands every frame back then).
    eTcError Health() const;

    sFrameCounts Counts() const;

private:
    static void Done(sTcFrame* frame);
    void Finish(sTcFrame& frame);
    eTcError FrameBytes(uint32_t& bytes) const;

    static constexpr size_t kRing = 8;

    hTcCamera camera_;
    bool control_;
    tSink sink_;
    std::vector<sTcFrame> frames_;
    std::vector<std::vector<uint8_t>> buffers_;
    bool started_ = false;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_; // guards counts_
    sFrameCounts counts_;
};

} // namespace cli
