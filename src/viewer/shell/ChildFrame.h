// Base of every per-camera tool window: its kind and title, the busy and
// close-pending flags, and how it talks to the main window.
#pragma once

#include <QMdiSubWindow>

#include <cstdint>

#include <tessra.h>

class QCloseEvent;
class QMdiArea;

namespace orvisto {

class CMainFrame;

// Window kinds; each selects a title suffix.
enum WindowKind : int {
    kKindControls = 0,
    kKindControlsReadOnly = 1,
    kKindView = 2,
    kKindInformation = 3,
    kKindHistogram = 4,
    kKindEvents = 5,
};

// Text of a fixed-size record field that may lack its terminating zero.
QString FieldText(const char* field, std::size_t size);

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit CChildFrame(CMainFrame* main);
    ~CChildFrame() override;

    // "serial (name) suffix".
    static QString Title(const sTcCameraInfo& info, int kind);

    // Builds the window for the camera (see Initialise); false when it
    // cannot be built.
    virtual bool Create(const sTcCameraInfo* info) = 0;

    // Stores the description (which must outlive the window) and the kind,
    // places the window in the main window's MDI area and sets its title.
    bool Initialise(const sTcCameraInfo* info, int kind);
    // Icon, show, activate.
    void Show(const QIcon& icon);

    // Resizes so the client area is width x height, limited to what fits
    // in the MDI area with 25 pixels to spare.
    void FitClientSize(int width, int height);

    // Closes now, or, while busy, stops the activity and closes once the
    // busy work ends (FinishPendingClose).
    void RequestClose();
    void SetBusy() { busy_ = true; }
    void ClearBusy() { busy_ = false; }
    void FinishPendingClose();
    // Destroys the window at once, busy or not.
    void DestroyNow();

    bool IsBusy() const { return busy_; }
    bool IsClosePending() const { return closePending_; }
    int Kind() const { return kind_; }
    const sTcCameraInfo* Camera() const { return info_; }
    std::uint32_t UniqueId() const { return info_ ? info_->UniqueId : 0; }

    // Called when a close is requested while busy.
    virtual void StopActivity() {}
    // A command forwarded to the camera's live view (kForwardToLiveView).
    virtual void OnForwardedCommand(std::uint32_t /*uniqueId*/) {}

protected:
    // While the window goes: tells the main window (ChildChange::Destroyed).
    virtual void OnClosing();

    void ReportError(const QString& text, std::uint32_t code);
    void ReportWarning(const QString& text);
    // The camera's handle as the main window holds it; null when not open.
    hTcCamera QueryHandle();
    void ForwardCommand(std::uint32_t code);

    CMainFrame* Main() const { return main_; }
    void closeEvent(QCloseEvent* event) override;

private:
    void OnStateChanged(Qt::WindowStates before, Qt::WindowStates now);

    CMainFrame* main_;
    const sTcCameraInfo* info_ = nullptr;
    int kind_ = kKindInformation;
    bool busy_ = false;
    bool closePending_ = false;
    bool destroying_ = false;
};

} // namespace orvisto
