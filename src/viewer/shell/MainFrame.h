// The main window: MDI area, menu and status bar, the table of cameras the
// viewer has dealt with, and the rules by which cameras are opened for and
// released by their tool windows.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <tessra.h>

#include "Messages.h"

class QLabel;
class QMdiArea;

namespace orvisto {

class CChildFrame;
class CFinderFrame;
class CListFrame;
class CLinkPlanDlg;
class CSaveNextDlg;

struct CameraEntry {
    hTcCamera handle = nullptr;
    sTcCameraInfo info{}; // tool windows point into this copy
    std::uint8_t openedAsMaster = 0;
    CChildFrame* live = nullptr;
    CChildFrame* information = nullptr;
    CChildFrame* histogram = nullptr;
    CChildFrame* attributes = nullptr;
    CChildFrame* events = nullptr;
    // The camera was unplugged while a window of it was busy: the entry goes
    // when that window does.
    bool removed = false;

    bool HasWindows() const { return live || information || histogram || attributes || events; }
};

// Action codes of "CameraAction" (the camera list's command ids).
inline constexpr std::uint32_t kActionExportSetup = 1;
inline constexpr std::uint32_t kActionEvents = 2;
inline constexpr std::uint32_t kActionInformation = 10;
inline constexpr std::uint32_t kActionAttributes = 11;
inline constexpr std::uint32_t kActionLiveView = 12;
inline constexpr std::uint32_t kActionHistogram = 13;

// Steps of opening a tool window after the camera is open; tests make one
// fail to see that the action leaves nothing open behind it.
enum class ToolStep { Prepare, Allocate, Create };

// How a box is shown; tests replace it to look at boxes without a modal loop.
using BoxPresenter = std::function<void(QWidget* owner, QMessageBox::Icon icon,
                                        const QString& caption, const QString& text)>;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame();
    // Destroys the tool windows, then closes every camera still open.
    ~CMainFrame() override;

    // Start-up step: the camera list window. False (after the error box)
    // when it cannot be created.
    bool CreateListWindow();

    QMdiArea* MdiArea() const { return mdi_; }
    CListFrame* ListWindow() const { return list_; }
    const CameraEntry* Entry(std::uint32_t uniqueId) const;
    std::size_t EntryCount() const { return cameras_.size(); }
    std::uint32_t CurrentCamera() const { return currentCamera_; }
    QIcon Icon(int id) const;

    // The status bar shows the text of a string table id.
    void SetMessageString(std::uint32_t id);
    QString StatusText() const;
    // The live view's rate and lost frames, at the status bar's right end
    // beside the prompts: of the current camera's live view, else of the
    // only one open. Live views call it when their line changes.
    void ShowLiveStatus();
    // Empty when no live view line shows.
    QString LiveStatusText() const;

    void ShowErrorBox(const QString& text, std::uint32_t code);
    void ShowWarningBox(const QString& text);
    void ShowAboutBox();
    // Closes every open camera's tool windows (exit, end of session).
    void CloseToolWindows();

    // The camera's live view, or null.
    CFinderFrame* LiveViewOf(std::uint32_t uniqueId) const;
    // "Save next frame": the dialog for the current camera's live view.
    void ShowSaveNextDialog();
    CSaveNextDlg* SaveNextDialog() const;
    // "Share link ...": the plan of how the open cameras share their link.
    void ShowLinkPlanDialog();
    CLinkPlanDlg* LinkPlanDialog() const;

    static void SetBoxPresenter(BoxPresenter presenter);
    static void PresentBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                           const QString& text);
    // The step fails in every tool action until reset (tests only).
    static void SetFailingToolStep(std::optional<ToolStep> step);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What sets one tool window apart; ShowToolWindow runs the flow they share.
    struct ToolWindow {
        CChildFrame* CameraEntry::*slot; // where the camera's window is recorded
        bool opensCamera;                // the window holds the camera open
        int icon;
        const char* createFailed; // untranslated; shown without a code
        // Allocates the window; null when memory runs out.
        std::function<std::unique_ptr<CChildFrame>()> make;
        // Checks before the window is made; a failure reads as a failed open.
        std::function<eTcError()> prepare = {};
        // Runs between creation and showing.
        std::function<void(CChildFrame&)> beforeShow = {};
    };

    void BuildMenu();
    // The window messages addressed to the main window; false for any other event.
    bool HandleMessage(QEvent* event);
    void OnCameraAction(std::uint32_t uniqueId, std::uint32_t action);
    void OnChildEvent(const ChildEventFields& child);
    void OnChildActivated(std::uint32_t uniqueId);
    void OnChildDestroyed(CChildFrame* window);
    void EraseIfRemoved(std::uint32_t uniqueId);
    void OnCameraRemoval(std::uint32_t uniqueId);
    void OnCommandForwarding(std::uint32_t code, std::uint32_t uniqueId);
    hTcCamera HandleOf(std::uint32_t uniqueId) const;

    CameraEntry* FindOrCreateEntry(std::uint32_t uniqueId);
    // Opens as master, or as monitor when another host has control.
    eTcError OpenCamera(std::uint32_t uniqueId, CameraEntry& entry);
    // OpenCamera, with the error box when it fails.
    bool OpenOrReport(std::uint32_t uniqueId, CameraEntry& entry);
    // Closes the camera unless a window that holds it is still open.
    void ReleaseIfUnused(std::uint32_t uniqueId, CameraEntry& entry);
    // ReleaseIfUnused without touching the current camera: for an action
    // that opened the camera and then failed or finished without a window.
    static void CloseIfUnheld(CameraEntry& entry);
    // The entry of a camera still plugged in; null when it went.
    CameraEntry* PresentEntry(std::uint32_t uniqueId);
    static void Activate(CChildFrame* window);

    // Why a tool window could not be made: the error box's text and code.
    struct ToolFailure {
        QString text;
        eTcError code = TcErrNone;
    };

    // Opens the camera if the tool needs it, activates the tool's window when
    // there is one, else creates, shows and records a new one (returned).
    // A failure closes the camera again unless a window holds it.
    CChildFrame* ShowToolWindow(std::uint32_t uniqueId, CameraEntry& entry, const ToolWindow& tool);
    // Prepares, allocates and creates the window; null with `failure` set.
    std::unique_ptr<CChildFrame> CreateToolWindow(CameraEntry& entry, const ToolWindow& tool,
                                                  ToolFailure& failure);

    void ShowInformation(std::uint32_t uniqueId, CameraEntry& entry);
    void ShowAttributes(std::uint32_t uniqueId, CameraEntry& entry);
    void ShowLiveView(std::uint32_t uniqueId, CameraEntry& entry);
    void ShowHistogram(std::uint32_t uniqueId, CameraEntry& entry);
    void ShowEvents(std::uint32_t uniqueId, CameraEntry& entry);
    void ExportSetup(std::uint32_t uniqueId, CameraEntry& entry);
    static void ShowNoLiveViewBox();
    // The live view whose line the status bar shows; null for none.
    CFinderFrame* StatusLiveView() const;

    QMdiArea* mdi_ = nullptr;
    CListFrame* list_ = nullptr;
    std::map<std::uint32_t, CameraEntry> cameras_;
    std::uint32_t currentCamera_ = 0;
    QPointer<CSaveNextDlg> saveNext_;
    QLabel* liveStatus_ = nullptr;
    QPointer<CLinkPlanDlg> linkPlan_;
};

} // namespace orvisto
