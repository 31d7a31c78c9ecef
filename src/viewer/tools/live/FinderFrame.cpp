/*
 * Runs a live camera stream inside a child window. Create posts a start message; Start then begins
 * capture, sizes the buffers, queues the records and starts acquisition. Each completed record
 * comes back through OnFrameDone on a library thread, which posts it to the window, where event
 * passes it to OnFrame to be shown, counted and queued again. A record picked for saving stays out
 * of that circle until OnGrabbed releases it. Stop ends acquisition and capture before it clears
 * the queue, and the records and flags are touched only by the window's own thread.
 */
#include "FinderFrame.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <new>

#include "HistFrame.h"
#include "ImageView.h"
#include "MainFrame.h"
#include "Messages.h"

namespace orvisto {
namespace {

constexpr std::uint32_t kDefaultPacketSize = 8228;

const char* const kTalkFailed =
    QT_TRANSLATE_NOOP("orvisto::CFinderFrame", "Failed to talk to the camera");

constexpr int kStatusPeriodMs = 1000;

} // namespace

CFinderFrame::CFinderFrame(CMainFrame* main, hTcCamera handle, std::uint32_t width,
                           std::uint32_t height)
    : CChildFrame(main), handle_(handle), width_(width), height_(height)
{
    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(kStatusPeriodMs);
    connect(statusTimer_, &QTimer::timeout, this, &CFinderFrame::RenewStatus);
}

// The window normally closed through OnClosing, which stopped streaming.
// Destroyed along with the main window it did not: the queue is cleared
// here all the same (a closed camera's handle is refused, harmlessly)
// before the buffers go, and nothing is reported.
CFinderFrame::~CFinderFrame()
{
    if (!stopping_)
        TcCaptureQueueClear(handle_);
}

bool CFinderFrame::Create(const sTcCameraInfo* info)
{
    // The default is set again after a failed read, so whatever the call left in the variable is
    // not used.
    std::uint32_t packetSize = kDefaultPacketSize;
    if (TcAttrUint32Get(handle_, "PacketSize", &packetSize) != TcErrNone)
        packetSize = kDefaultPacketSize;
    TcCaptureAdjustPacketSize(handle_, packetSize); // the camera keeps its size when this fails
    if (!Initialise(info, kKindView))
        return false;
    view_ = new (std::nothrow) CImageView(this);
    if (view_)
        setWidget(view_);
    setMinimumSize(100, 150);
    BuildMenu();
    // Posted, not called: Start runs from the event loop after Create has returned, and its errors
    // are reported from there.
    PostMessage<LiveStartMessage>(this);
    return true;
}

void CFinderFrame::showEvent(QShowEvent* event)
{
    CChildFrame::showEvent(event);
    if (placed_)
        return;
    // The frame's borders are known once it is shown: size and centre it then.
    placed_ = true;
    FitClientSize(static_cast<int>(width_), static_cast<int>(height_));
    if (QMdiArea* area = mdiArea()) {
        const QSize room = area->viewport()->size();
        // The lower bound of 0 keeps the top left corner reachable: a window 1000 wide in an area
        // of 800 would otherwise move to -100.
        move(std::max(0, (room.width() - width()) / 2),
             std::max(0, (room.height() - height()) / 2));
    }
}

bool CFinderFrame::event(QEvent* event)
{
    // Qt's own event types lie below QEvent::User, so only posted messages go through the chain of
    // casts.
    if (event->type() < QEvent::User)
        return CChildFrame::event(event);
    if (MessageAs<LiveStartMessage>(event))
        Start();
    else if (MessageAs<LiveStopMessage>(event))
        Stop();
    else if (const auto* hist = MessageAs<LiveHistMessage>(event))
        histogram_ = qobject_cast<CHistFrame*>(hist->histogram.data());
    else if (const auto* error = MessageAs<LiveErrMessage>(event))
        ReportError(tr("Streaming error detected"), error->status);
    else if (const auto* done = MessageAs<LiveRefreshMessage>(event)) {
        // The pointer in a message is used only once OwnFrame has matched it to a record of this
        // window.
        if (sTcFrame* frame = OwnFrame(done->frame))
            OnFrame(*frame);
    } else if (const auto* grabbed = MessageAs<LiveGrabbedMessage>(event)) {
        if (sTcFrame* frame = OwnFrame(grabbed->frame))
            OnGrabbed(*frame);
    } else {
        return CChildFrame::event(event);
    }
    return true;
}

// Compares addresses without reading through the pointer, so an unknown one gives null. The match
// also turns the message's const pointer into a writable record.
sTcFrame* CFinderFrame::OwnFrame(const sTcFrame* frame)
{
    for (sTcFrame& own : frames_) {
        if (&own == frame)
            return &own;
    }
    return nullptr;
}

// Context[0] holds the window that SizeBuffers stored in the record; it is the only way back from
// this static callback to an object.
void CFinderFrame::OnFrameDone(sTcFrame* frame)
{
    // A library thread: post, nothing else.
    if (auto* window = static_cast<CFinderFrame*>(frame->Context[0]))
        PostMessage<LiveRefreshMessage>(window, {frame});
}

// The order matters: the camera must be idle, capture must run before the frame size is read, and
// that size decides the buffers, which must all be queued before acquisition starts delivering
// into them.
void CFinderFrame::Start()
{
    std::uint32_t started = 0;
    eTcError result = TcCaptureQuery(handle_, &started);
    if (result != TcErrNone) {
        ReportError(tr(kTalkFailed), result);
        return;
    }
    if (started) {
        ReportError(tr("Camera is not in IDLE mode"), 0);
        return;
    }
    result = TcCaptureStart(handle_);
    if (result != TcErrNone) {
        ReportError(tr("Failed to start continuous capture"), result);
        return;
    }
    if (TcAttrUint32Get(handle_, "TotalBytesPerFrame", &frameSize_) != TcErrNone)
        return;
    if (firstStart_)
        firstStart_ = false;
    else if (view_)
        view_->ClearPending();
    if (frameSize_ == 0) {
        ReportError(tr("Incorrect frame size"), 0);
        return;
    }
    if (!SizeBuffers() || !QueueAll())
        return;
    result = TcCommandRun(handle_, "AcquisitionStart");
    // TcErrForbidden is let through: streaming goes on even where the camera refuses this command.
    if (result != TcErrNone && result != TcErrForbidden) {
        ReportError(tr("Some error occured when starting acquisition"), result);
        return;
    }
    // Set only when every step has succeeded; OnGrabbed checks it before queueing a saved record
    // again.
    streaming_ = true;
    StartStatus();
}

// Buffers that already have the right size are kept across restarts. The record being saved is
// passed over, since replacing its buffer would free the pixels the save is reading.
bool CFinderFrame::SizeBuffers()
{
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        sTcFrame& frame = frames_[i];
        if (&frame == saving_ || (buffers_[i] && frame.ImageBufferSize == frameSize_))
            continue;
        // The new buffer first; on failure the record holds none.
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[frameSize_]);
        // The assignment frees the old buffer, so the record's pointer and size are renewed at
        // once; a size of 0 goes with a null buffer.
        buffers_[i] = std::move(buffer);
        frame.ImageBuffer = buffers_[i].get();
        frame.ImageBufferSize = buffers_[i] ? frameSize_ : 0;
        frame.Context[0] = this;
        if (!buffers_[i]) {
            ReportError(tr("Failed to allocate the buffers"), TcErrResources);
            return false;
        }
    }
    return true;
}

bool CFinderFrame::QueueAll()
{
    errorLatch_ = false;
    for (sTcFrame& frame : frames_) {
        if (&frame == saving_)
            continue; // the save queues it when it is done
        const eTcError result = TcCaptureQueueFrame(handle_, &frame, &CFinderFrame::OnFrameDone);
        if (result != TcErrNone) {
            // Takes back the records queued before the failing one, so a failed start leaves none
            // with the library.
            TcCaptureQueueClear(handle_);
            ReportError(tr("Some error occured when enqueuing frames"), result);
            return false;
        }
    }
    return true;
}

void CFinderFrame::Stop()
{
    std::uint32_t started = 0;
    const eTcError result = TcCaptureQuery(handle_, &started);
    if (result == TcErrNone) {
        if (started) {
            TcCommandRun(handle_, "AcquisitionStop");
            TcCaptureEnd(handle_);
        }
    } else if (result != TcErrUnplugged) {
        return;
    }
    TcCaptureQueueClear(handle_);
    streaming_ = false;
    EndStatus();
    // Frames completed before the clear: their records are free again and
    // the next start queues them; an old message must not touch them then.
    QCoreApplication::removePostedEvents(this, MessageType(Msg::LiveRefresh));
    // Reported last, when the queue, the streaming flag and the status line are already settled.
    if (result == TcErrUnplugged)
        ReportError(tr(kTalkFailed), TcErrUnplugged);
}

bool CFinderFrame::Queue(sTcFrame& frame)
{
    return TcCaptureQueueFrame(handle_, &frame, &CFinderFrame::OnFrameDone) == TcErrNone;
}

// Decides by status whether a record goes back to the queue. Cancelled ones stay out for the next
// start to queue, and nothing is handled once the window is stopping or while the save owns the
// record.
void CFinderFrame::OnFrame(sTcFrame& frame)
{
    if (stopping_ || &frame == saving_)
        return;
    if (frame.Status != TcErrNone && frame.Status != TcErrCancelled)
        ++lostFrames_;
    switch (frame.Status) {
    case TcErrCancelled:
        return;
    // Only this frame is lost; the record itself is still good and returns to the queue.
    case TcErrDataMissing:
        Queue(frame);
        return;
    case TcErrNone:
        OnGoodFrame(frame);
        return;
    // Treated as fatal: the record is not queued again and the stream is stopped.
    case TcErrBandwidth:
        OnFatalFrame(frame.Status);
        return;
    default:
        // With the latch set, a stop is already posted, so the record stays out.
        if (!errorLatch_)
            Queue(frame);
        return;
    }
}

QString CFinderFrame::StatusLine(double framesPerSecond, std::uint64_t lostFrames)
{
    const QString rate = tr("%1 fps").arg(framesPerSecond, 0, 'f', 1);
    const QString lost =
        lostFrames == 1 ? tr("1 frame lost") : tr("%1 frames lost").arg(lostFrames);
    return rate + QStringLiteral(", ") + lost;
}

void CFinderFrame::StartStatus()
{
    // goodFrames_ counts on across restarts, so the rate needs its own starting point.
    goodAtRenewal_ = goodFrames_;
    statusClock_.start();
    statusTimer_->start();
}

void CFinderFrame::RenewStatus()
{
    // The timer's period is a wish; the rate is over the time that passed.
    const double seconds = static_cast<double>(statusClock_.restart()) / 1000.0;
    // 45 good frames in 1500 ms give 30.0. The test for zero covers a renewal within the same
    // millisecond.
    const double rate =
        seconds > 0 ? static_cast<double>(goodFrames_ - goodAtRenewal_) / seconds : 0.0;
    goodAtRenewal_ = goodFrames_;
    statusLine_ = StatusLine(rate, lostFrames_);
    if (CMainFrame* main = Main())
        main->ShowLiveStatus();
}

void CFinderFrame::EndStatus()
{
    statusTimer_->stop();
    statusLine_.clear();
    if (CMainFrame* main = Main())
        main->ShowLiveStatus();
}

void CFinderFrame::OnGoodFrame(sTcFrame& frame)
{
    errorLatch_ = false;
    ++goodFrames_;
    // Counted before the view gets the frame, because showing may repack a Bayer 16 image in place
    // and the counts would then be of changed data. The QPointer is null once the histogram window
    // is destroyed.
    if (histogram_)
        histogram_->Count(frame);
    // Showing a Bayer 16 frame packs its data in place: a frame for the
    // save is not shown.
    const bool save = saveRequest_;
    const bool visible = isVisible() && !isMinimized();
    if (!(save && frame.Format == TcFmtBayer16) && visible && view_ && view_->Accept(frame))
        ++displayedFrames_;
    if (save) {
        // The request is used up by one frame. From here saving_ keeps the record away from
        // SizeBuffers, QueueAll and OnFrame until OnGrabbed clears it, and the posted message lets
        // the file dialog open outside this frame's handling.
        saveRequest_ = false;
        saving_ = &frame;
        PostMessage<LiveGrabbedMessage>(this, {&frame});
        return;
    }
    if (!errorLatch_)
        Queue(frame);
}

void CFinderFrame::OnFatalFrame(eTcError status)
{
    if (errorLatch_)
        return;
    // Several records may fail together; the latch lets the first post one error and one stop, and
    // the others post nothing.
    errorLatch_ = true;
    PostMessage<LiveErrMessage>(this, {status});
    PostMessage<LiveStopMessage>(this);
}

void CFinderFrame::StopActivity()
{
    // Set before Stop so that OnFrame ignores late frames, and so that OnClosing and the
    // destructor do not stop again.
    stopping_ = true;
    Stop();
}

void CFinderFrame::OnClosing()
{
    if (!stopping_) {
        stopping_ = true;
        Stop();
    }
    CChildFrame::OnClosing();
}

} // namespace orvisto
