#include "EventsFrame.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "EventsView.h"
#include "Messages.h"

namespace orvisto {
namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 310;

// The camera's tick frequency; 0 when it cannot be read.
double TickFrequency(hTcCamera handle)
{
    std::uint32_t frequency = 0;
    if (TcAttrUint32Get(handle, "TimeStampFrequency", &frequency) != TcErrNone)
        return 0;
    return frequency;
}

} // namespace

CEventsFrame::CEventsFrame(CMainFrame* main, hTcCamera handle) : CChildFrame(main), handle_(handle)
{
}

CEventsFrame::~CEventsFrame()
{
    StopEvents();
}

bool CEventsFrame::Create(const sTcCameraInfo* info)
{
    // Fixed size: neither sizing border nor minimise and maximise boxes.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (!Initialise(info, kKindEvents))
        return false;
    view_ = new CEventsView(this);
    setWidget(view_);
    setFixedSize(kWidth, kHeight);
    view_->AutoScrollBox()->setChecked(true);
    connect(view_->ClearButton(), &QPushButton::clicked, view_->List(), &QListWidget::clear);
    connect(view_->PauseButton(), &QPushButton::clicked, this, &CEventsFrame::TogglePause);
    connect(view_->AutoScrollBox(), &QCheckBox::toggled, this,
            [this](bool checked) { autoScroll_ = checked; });

    clock_ = CEventClock(TickFrequency(handle_));
    // A window whose registration fails stays open, and empty.
    registered_ =
        TcCameraEventCallbackRegister(handle_, &CEventsFrame::OnCameraEvents, this) == TcErrNone;
    return true;
}

void CEventsFrame::OnCameraEvents(void* context, hTcCamera, const sTcCameraEvent* events,
                                  std::uint32_t count)
{
    auto* window = static_cast<CEventsFrame*>(context);
    // A closing window takes nothing more, and is not posted to.
    if (window->queue_.Append(events, count))
        PostMessage<CameraEventMessage>(window);
}

bool CEventsFrame::event(QEvent* event)
{
    if (MessageAs<CameraEventMessage>(event)) {
        ShowQueuedEvents();
        return true;
    }
    return CChildFrame::event(event);
}

void CEventsFrame::ShowQueuedEvents()
{
    if (paused_ || !view_)
        return; // the events wait in the queue
    QListWidget* list = view_->List();
    if (list->count() > kLineCap)
        list->clear();
    for (const sTcCameraEvent& event : queue_.TakeAll())
        list->addItem(EventLine(clock_.Elapsed(EventTimestamp(event)), event));
    if (autoScroll_ && list->count() > 0) {
        list->setCurrentRow(list->count() - 1);
        list->scrollToBottom();
    }
}

void CEventsFrame::TogglePause()
{
    paused_ = !paused_;
    if (!paused_)
        SendMessage<CameraEventMessage>(this);
    view_->PauseButton()->setText(paused_ ? tr("Resume") : tr("Pause"));
}

void CEventsFrame::OnClosing()
{
    StopEvents();
    CChildFrame::OnClosing();
}

void CEventsFrame::StopEvents()
{
    // Closed before unregistering, and without holding the queue's lock:
    // the unregister waits for a delivery in progress, which needs that lock.
    queue_.Close();
    if (registered_) {
        TcCameraEventCallbackUnRegister(handle_, &CEventsFrame::OnCameraEvents);
        registered_ = false;
    }
}

} // namespace orvisto
