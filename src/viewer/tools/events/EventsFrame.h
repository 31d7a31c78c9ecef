// The camera event log window: one line per event the camera reports, with
// pause, clear and auto-scroll. Events arrive on the library's event thread,
// wait in a queue and are shown on the user-interface thread.
#pragma once

#include <cstdint>

#include <tessra.h>

#include "ChildFrame.h"
#include "EventLine.h"
#include "EventQueue.h"

namespace orvisto {

class CEventsView;

class CEventsFrame : public CChildFrame {
    Q_OBJECT

public:
    // Before a batch is shown, a list holding more lines than this is emptied.
    static constexpr int kLineCap = 2000;

    // The handle is the main window's; this window keeps the camera open.
    CEventsFrame(CMainFrame* main, hTcCamera handle);
    // Unregisters the callback if closing did not.
    ~CEventsFrame() override;

    bool Create(const sTcCameraInfo* info) override;

    // The library's camera-event callback, context = the window. Runs on
    // the library's event thread: queues and posts, nothing more.
    static void OnCameraEvents(void* context, hTcCamera camera, const sTcCameraEvent* events,
                               std::uint32_t count);

    CEventsView* View() const { return view_; }
    bool IsPaused() const { return paused_; }
    std::size_t QueuedEvents() const { return queue_.Size(); }

protected:
    bool event(QEvent* event) override;
    void OnClosing() override;

private:
    void ShowQueuedEvents();
    void TogglePause();
    void StopEvents();

    hTcCamera handle_;
    CEventsView* view_ = nullptr;
    CEventClock clock_{0};
    CEventQueue queue_;
    bool registered_ = false;
    bool paused_ = false;
    bool autoScroll_ = true;
};

} // namespace orvisto
