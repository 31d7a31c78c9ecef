/*
 * Streams from an open camera into a fixed ring of buffers that the capture object owns. Starting
 * sizes the buffers and queues each frame with a callback, which finds the object again through
 * the frame's Context[0], counts the frame and queues it once more, so the ring turns without help
 * from the starting thread. Stopping sets stopping_ first to break that cycle, then ends the
 * capture and drains the queue. The counts are shared between the callback and their reader under
 * mutex_.
 */
#include "Capture.h"

#include "FrameImage.h"

namespace cli {

Capture::Capture(hTcCamera camera, bool control, tSink sink)
    : camera_(camera), control_(control), sink_(std::move(sink))
{
}

Capture::~Capture()
{
    Stop();
}

// The camera's own figure; without it, the size its geometry and format take.
eTcError Capture::FrameBytes(uint32_t& bytes) const
{
    // A figure of 0 is treated like a failed read, and both fall through to the calculation.
    if (TcAttrUint32Get(camera_, "TotalBytesPerFrame", &bytes) == TcErrNone && bytes != 0)
        return TcErrNone;
    uint32_t width = 0, height = 0;
    char format[32] = {};
    if (eTcError status = TcAttrUint32Get(camera_, "Width", &width); status != TcErrNone)
        return status;
    if (eTcError status = TcAttrUint32Get(camera_, "Height", &height); status != TcErrNone)
        return status;
    if (eTcError status = TcAttrEnumGet(camera_, "PixelFormat", format, sizeof format, nullptr);
        status != TcErrNone)
        return status;
    // The format's size comes doubled so that half bytes stay whole numbers, and the + 1 rounds
    // up: 5 x 3 pixels at a doubled size of 3 give (45 + 1) / 2 = 23 bytes for 22.5. A product of
    // 0 still gives 0 and is refused below.
    const uint64_t size = (uint64_t{width} * height * DoubleBytesPerPixel(format) + 1) / 2;
    if (size == 0 || size > UINT32_MAX)
        return TcErrInvalidSetup;
    bytes = static_cast<uint32_t>(size);
    return TcErrNone;
}

eTcError Capture::Start(std::string& step)
{
    uint32_t bytes = 0;
    step = "reading the frame size";
    if (eTcError status = FrameBytes(bytes); status != TcErrNone)
        return status;
    // Both vectors get their full size before the library is given pointers into them; resizing
    // them while frames are queued would leave those pointers dangling.
    frames_.assign(kRing, sTcFrame{});
    buffers_.assign(kRing, std::vector<uint8_t>(bytes));
    step = "starting the capture";
    if (eTcError status = TcCaptureStart(camera_); status != TcErrNone)
        return status;
    // Set before the first frame is queued, because Stop does nothing while it is false and the
    // failure paths below rely on Stop.
    started_ = true;
    stopping_ = false;
    step = "queueing frames";
    for (size_t i = 0; i < kRing; ++i) {
        frames_[i].ImageBuffer = buffers_[i].data();
        frames_[i].ImageBufferSize = bytes;
        frames_[i].Context[0] = this;
        if (eTcError status = TcCaptureQueueFrame(camera_, &frames_[i], Done);
            status != TcErrNone) {
            Stop();
            return status;
        }
    }
    step = "starting acquisition";
    if (control_) {
        if (eTcError status = TcCommandRun(camera_, "AcquisitionStart"); status != TcErrNone) {
            Stop();
            return status;
        }
    }
    return TcErrNone;
}

void Capture::Stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit Stop.
    if (!started_)
        return;
    // No frame queues itself again from here on.
    stopping_ = true;
    // A lost camera would only time out.
    if (control_ && Health() == TcErrNone)
        TcCommandRun(camera_, "AcquisitionStop");
    TcCaptureEnd(camera_);
    TcCaptureQueueClear(camera_); // returns once every callback has run
    started_ = false;
}

eTcError Capture::Health() const
{
    uint32_t started = 0;
    const eTcError status = TcCaptureQuery(camera_, &started);
    if (status != TcErrNone)
        return status;
    // A library that is not capturing means a lost camera only between Start and Stop; outside
    // them it is the normal state.
    return started_ && started == 0 ? TcErrUnplugged : TcErrNone;
}

sFrameCounts Capture::Counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

void Capture::Done(sTcFrame* frame)
{
    static_cast<Capture*>(frame->Context[0])->Finish(*frame);
}

void Capture::Finish(sTcFrame& frame)
{
    if (stopping_)
        return; // the stop's own hand-back is not counted
    // The sink runs outside the lock, so a slow one does not hold up Counts.
    if (frame.Status == TcErrNone && sink_)
        sink_(frame);
    {
        std::lock_guard lock(mutex_);
        switch (frame.Status) {
        case TcErrNone:
            ++counts_.complete;
            counts_.bytes += frame.ImageSize;
            break;
        case TcErrDataMissing:
            ++counts_.missing;
            break;
        case TcErrBufferTooSmall:
            ++counts_.tooSmall;
            break;
        case TcErrCancelled:
            ++counts_.cancelled;
            break;
        default:
            ++counts_.other;
            break;
        }
    }
    // A cancelled frame leaves the ring: the library is handing frames back, and queueing it again
    // would work against that.
    if (frame.Status != TcErrCancelled)
        TcCaptureQueueFrame(camera_, &frame, Done);
}

} // namespace cli
