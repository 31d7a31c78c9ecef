// The live view window: streams from one open camera with four frames in
// flight, shows every good frame it can keep up with, feeds the camera's
// histogram window and hands a frame to the save when asked.
//
// Everything here runs on the user-interface thread: the frame callback
// only posts "LiveRefresh". So the flags below need no lock.
#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>

#include <tessra.h>

#include "ChildFrame.h"

class QActionGroup;
class QContextMenuEvent;
class QMenu;
class QTimer;

namespace orvisto {

class CHistFrame;
class CImageView;

// Context menu commands.
enum FinderCommand : int {
    kCommandSaveTiff = 2000,
    kCommandSaveBmp = 2001,
    kCommandForceMono = 2002,
    kCommandScale = 2003,
    kCommandZoomFirst = 2004, // 100%
    kCommandZoomLast = 2013,  // 10%
};

class CFinderFrame : public CChildFrame {
    Q_OBJECT

public:
    static constexpr std::size_t kFramesInFlight = 4;

    // `width` and `height` are the camera's at creation; they size the window.
    CFinderFrame(CMainFrame* main, hTcCamera handle, std::uint32_t width, std::uint32_t height);
    ~CFinderFrame() override;

    bool Create(const sTcCameraInfo* info) override;

    // The next good frame goes to the save (as TIFF).
    void RequestSave() { saveRequest_ = true; }
    bool SaveRequested() const { return saveRequest_; }

    void OnCommand(int command);
    CImageView* View() const { return view_; }
    QMenu* ContextMenu() const { return menu_; }
    bool IsStreaming() const { return streaming_; }
    int CheckedZoom() const { return checkedZoom_; }
    // Good frames handled, and those of them shown.
    std::uint64_t GoodFrames() const { return goodFrames_; }
    std::uint64_t DisplayedFrames() const { return displayedFrames_; }
    // Frames handed back incomplete (data missing, too small or failed
    // otherwise) since the window opened; frames cancelled by a stop are not
    // lost.
    std::uint64_t LostFrames() const { return lostFrames_; }
    // For the main window's status bar while streaming, renewed once a
    // second: "30.0 fps, 2 frames lost". Empty when not streaming and
    // before the first second.
    QString StatusLine() const { return statusLine_; }
    static QString StatusLine(double framesPerSecond, std::uint64_t lostFrames);
    // One of the four frame records (tests complete them by hand).
    sTcFrame& Record(std::size_t index) { return frames_.at(index); }

    void StopActivity() override;

protected:
    bool event(QEvent* event) override;
    void OnClosing() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static void OnFrameDone(sTcFrame* frame);

    void BuildMenu();
    void Start();
    // Makes every record's buffer the frame size; false (reported) when
    // memory runs out.
    bool SizeBuffers();
    bool QueueAll();
    void Stop();
    bool Queue(sTcFrame& frame);
    sTcFrame* OwnFrame(const sTcFrame* frame);
    void OnFrame(sTcFrame& frame);
    void OnGoodFrame(sTcFrame& frame);
    void OnFatalFrame(eTcError status);
    void Zoom(int command);
    // The status line: counted from the start, renewed each second, gone at
    // the stop.
    void StartStatus();
    void RenewStatus();
    void EndStatus();

    // Saving (FinderSave.cpp).
    void OnGrabbed(sTcFrame& frame);
    void SaveShownAsBmp();

    hTcCamera handle_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::array<sTcFrame, kFramesInFlight> frames_{};
    std::array<std::unique_ptr<std::uint8_t[]>, kFramesInFlight> buffers_;
    std::uint32_t frameSize_ = 0;
    bool streaming_ = false;
    bool stopping_ = false;
    bool errorLatch_ = false;
    bool saveRequest_ = false;
    bool firstStart_ = true;
    bool placed_ = false; // sized and centred at the first show
    // The record handed to the save: a restart must not queue it under it.
    sTcFrame* saving_ = nullptr;
    QPointer<CHistFrame> histogram_;
    int checkedZoom_ = kCommandZoomFirst;
    QMenu* menu_ = nullptr;
    QActionGroup* zoomGroup_ = nullptr;
    CImageView* view_ = nullptr;
    std::uint64_t goodFrames_ = 0;
    std::uint64_t displayedFrames_ = 0;
    std::uint64_t lostFrames_ = 0;
    QTimer* statusTimer_ = nullptr;
    QElapsedTimer statusClock_; // since the status line's last renewal
    std::uint64_t goodAtRenewal_ = 0;
    QString statusLine_;
};

} // namespace orvisto
