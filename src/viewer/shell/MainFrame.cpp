/*
 * Runs the main window as a hub for messages: child windows and the camera list send it events,
 * and it opens cameras, makes their tool windows and records both in one table keyed by unique id.
 * An action finds or creates the camera's entry, opens the camera if the tool needs it, then
 * activates the present window or builds a new one. When a window goes, its slot is cleared first,
 * then the camera is closed if no window holds it, and an unplugged camera's entry is erased last.
 * Error boxes and dialogs run nested event loops in which entries can vanish, so entries are
 * looked up again or left alone after them.
 */
#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AboutBox.h"
#include "ChildFrame.h"
#include "CtrlFrame.h"
#include "EventsFrame.h"
#include "FinderFrame.h"
#include "HistFrame.h"
#include "Icons.h"
#include "InfoFrame.h"
#include "LinkPlanDlg.h"
#include "ListFrame.h"
#include "SaveNextDlg.h"
#include "SetupExportDialog.h"
#include "SetupFile.h"
#include "StatusTexts.h"
#include "WaitCursor.h"

namespace orvisto {
namespace {

// A function-local static is built on first use, so it is ready whenever a static setter is
// called, even before a main window exists. Empty means the real message box.
BoxPresenter& Presenter()
{
    static BoxPresenter presenter;
    return presenter;
}

std::optional<ToolStep>& FailingToolStep()
{
    static std::optional<ToolStep> step;
    return step;
}

// An empty optional compares unequal to any step, so nothing fails until a step has been set.
bool StepFails(ToolStep step)
{
    return FailingToolStep() == step;
}

// The macro only marks the text for translation under the main window's context; the translation
// itself happens where the constant goes through tr().
const char* const kNoMemory =
    QT_TRANSLATE_NOOP("orvisto::CMainFrame", "The following error occured");
const char* const kOpenFailed =
    QT_TRANSLATE_NOOP("orvisto::CMainFrame", "Failed to open the camera");

// The window, or null when memory runs out (the caller says so).
template <class Window, class... Arguments>
std::unique_ptr<CChildFrame> Allocate(Arguments&&... arguments)
{
    // The nothrow form turns only a failed allocation of the window object itself into null. An
    // exception thrown inside its constructor still passes through to the caller.
    return std::unique_ptr<CChildFrame>(new (std::nothrow)
                                            Window(std::forward<Arguments>(arguments)...));
}

// The live view needs the image size before it can be made.
eTcError ReadImageSize(hTcCamera handle, std::uint32_t& width, std::uint32_t& height)
{
    // Height is read only if Width succeeded, so after an error one or both outputs keep what the
    // caller put in them.
    eTcError result = TcAttrUint32Get(handle, "Width", &width);
    if (result == TcErrNone)
        result = TcAttrUint32Get(handle, "Height", &height);
    return result;
}

} // namespace

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("mainframe"));
    setWindowTitle(tr("Orvisto"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiclient"));
    setCentralWidget(mdi_);
    BuildMenu();

    // One pane over the whole width: prompts and texts, "Ready" otherwise.
    QStatusBar* bar = statusBar();
    // Leaving a menu item clears the message, which arrives here as an empty text. Showing the
    // ready text emits the signal once more, but with a text that is not empty, so the handler
    // does not feed itself.
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& text) {
        if (text.isEmpty())
            bar->showMessage(StringResource(kIdsReady));
    });
    bar->showMessage(StringResource(kIdsReady));
    // A permanent widget, so menu prompts do not hide it.
    liveStatus_ = new QLabel(bar);
    liveStatus_->setObjectName(QStringLiteral("liveStatus"));
    liveStatus_->hide();
    bar->addPermanentWidget(liveStatus_);
    resize(1024, 768);
}

// The table holds plain pointers and handles that nothing else in the entry releases, so both are
// dealt with here by hand, while the widgets of the main window still exist. The list window has
// no part in this loop; it belongs to the MDI area.
CMainFrame::~CMainFrame()
{
    for (auto& [id, entry] : cameras_) {
        // The windows go before the cameras they use: the event log withdraws
        // its callback through the handle, and the library keeps a callback
        // that is not withdrawn.
        for (CChildFrame** window : {&entry.histogram, &entry.attributes, &entry.live,
                                     &entry.events, &entry.information}) {
            delete *window;
            *window = nullptr;
        }
        if (entry.handle) {
            TcCameraClose(entry.handle);
            entry.handle = nullptr;
        }
    }
}

// The status tips appear in the status bar while an item is highlighted; when the tip is cleared,
// the handler connected in the constructor brings the ready text back.
void CMainFrame::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* saveNext = file->addAction(tr("Save next frame"));
    saveNext->setObjectName(QStringLiteral("saveNextFrame"));
    saveNext->setStatusTip(tr("Save the next good frame of the current camera"));
    connect(saveNext, &QAction::triggered, this, &CMainFrame::ShowSaveNextDialog);
    QAction* linkPlan = file->addAction(tr("Share link ..."));
    linkPlan->setObjectName(QStringLiteral("linkPlan"));
    linkPlan->setStatusTip(tr("Share the link to this host among the open cameras"));
    connect(linkPlan, &QAction::triggered, this, &CMainFrame::ShowLinkPlanDialog);
    file->addSeparator();
    QAction* about = file->addAction(tr("&About ..."));
    about->setObjectName(QStringLiteral("about"));
    about->setStatusTip(tr("Display program information, version number and copyright"));
    connect(about, &QAction::triggered, this, &CMainFrame::ShowAboutBox);
    file->addSeparator();
    QAction* exit = file->addAction(tr("E&xit"));
    exit->setObjectName(QStringLiteral("exit"));
    exit->setStatusTip(tr("Quit the application; prompts to save documents"));
    // Going through close() rather than quitting directly makes sure closeEvent runs and the tool
    // windows are closed first.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // "Help" has no command of its own; it opens the About box.
    QAction* help = menuBar()->addAction(tr("Help"));
    help->setObjectName(QStringLiteral("help"));
    connect(help, &QAction::triggered, this, &CMainFrame::ShowAboutBox);
}

bool CMainFrame::CreateListWindow()
{
    // Owned here until Create places it in the MDI area.
    std::unique_ptr<CListFrame> list(new (std::nothrow) CListFrame(this));
    // On failure the list window is deleted on return and list_ stays null, which is why its users
    // test it.
    if (!list || !list->Create()) {
        ShowErrorBox(tr("Failed to create the list window"), 0);
        return false;
    }
    list_ = list.release();
    list_->show();
    list_->update();
    return true;
}

// Also finds a camera that is marked removed but still has a window; PresentEntry leaves those
// out. The pointer lasts only until the entry is erased.
const CameraEntry* CMainFrame::Entry(std::uint32_t uniqueId) const
{
    auto found = cameras_.find(uniqueId);
    return found == cameras_.end() ? nullptr : &found->second;
}

QIcon CMainFrame::Icon(int id) const
{
    return WindowIcon(id);
}

void CMainFrame::SetMessageString(std::uint32_t id)
{
    statusBar()->showMessage(StringResource(id));
}

QString CMainFrame::StatusText() const
{
    return statusBar()->currentMessage();
}

// With several live views and none of the current camera, which one a
// line belongs to would be a guess: none shows.
CFinderFrame* CMainFrame::StatusLiveView() const
{
    // The current camera's live view wins. Otherwise the loop looks for a single candidate: with
    // live views on cameras 5 and 7 and camera 9 current without one, 5 is kept first, then 7
    // makes the answer null. With only 5 streaming, its view is returned.
    if (CFinderFrame* current = LiveViewOf(currentCamera_))
        return current;
    CFinderFrame* only = nullptr;
    for (const auto& [id, entry] : cameras_) {
        if (!entry.live)
            continue;
        if (only)
            return nullptr;
        only = qobject_cast<CFinderFrame*>(entry.live);
    }
    return only;
}

// Works the line out from scratch on every call, so it can be called after any change of current
// camera or live view. An empty line hides the label instead of leaving a blank widget in the bar.
void CMainFrame::ShowLiveStatus()
{
    const CFinderFrame* live = StatusLiveView();
    const QString text = live ? live->StatusLine() : QString();
    liveStatus_->setText(text);
    liveStatus_->setHidden(text.isEmpty());
}

QString CMainFrame::LiveStatusText() const
{
    // isHidden() reports the label's own hidden flag, not whether it can be seen on screen, so the
    // text is returned even while the main window itself is not shown.
    return liveStatus_->isHidden() ? QString() : liveStatus_->text();
}

void CMainFrame::SetBoxPresenter(BoxPresenter presenter)
{
    Presenter() = std::move(presenter);
}

void CMainFrame::PresentBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                            const QString& text)
{
    // An installed presenter replaces the box completely and may return at once, whereas the real
    // box below blocks in its own event loop until it is dismissed. Messages to this window are
    // handled during that loop, so callers must not count on an entry surviving the call.
    if (Presenter()) {
        Presenter()(owner, icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void CMainFrame::SetFailingToolStep(std::optional<ToolStep> step)
{
    FailingToolStep() = step;
}

void CMainFrame::ShowErrorBox(const QString& text, std::uint32_t code)
{
    PresentBox(this, QMessageBox::Warning, tr("Error ..."), ErrorBoxText(text, code));
}

void CMainFrame::ShowWarningBox(const QString& text)
{
    PresentBox(this, QMessageBox::Information, tr("Warning ..."), text);
}

void CMainFrame::ShowAboutBox()
{
    CAboutBox box(this);
    box.exec();
}

bool CMainFrame::event(QEvent* event)
{
    // Window messages are tried first; whatever HandleMessage does not recognise gets the normal
    // Qt treatment.
    return HandleMessage(event) || QMainWindow::event(event);
}

bool CMainFrame::HandleMessage(QEvent* event)
{
    if (event->type() < QEvent::User)
        return false; // Qt's own: no window message has a type below User
    // Each test yields the typed message or null, so one branch at most runs. The handle query
    // differs from the rest: its answer is written into the message, where the sender reads it
    // back.
    if (const auto* action = MessageAs<CameraActionMessage>(event))
        OnCameraAction(action->uniqueId, action->action);
    else if (const auto* removal = MessageAs<CameraRemovalMessage>(event))
        OnCameraRemoval(removal->uniqueId);
    else if (const auto* child = MessageAs<ChildEventMessage>(event))
        OnChildEvent(*child);
    else if (const auto* error = MessageAs<ErrorReportMessage>(event))
        ShowErrorBox(error->text, error->code);
    else if (const auto* warning = MessageAs<WarningReportMessage>(event))
        ShowWarningBox(warning->text);
    else if (auto* query = MessageAs<CommandGetHandleMessage>(event))
        query->handle = HandleOf(query->uniqueId);
    else if (const auto* command = MessageAs<CommandForwardingMessage>(event))
        OnCommandForwarding(command->code, command->uniqueId);
    else
        return false;
    return true;
}

// Null covers both a camera without an entry and one whose entry exists but is not open.
hTcCamera CMainFrame::HandleOf(std::uint32_t uniqueId) const
{
    const CameraEntry* entry = Entry(uniqueId);
    return entry ? entry->handle : nullptr;
}

// A null result means the user has already seen an error box, so the caller just gives up.
CameraEntry* CMainFrame::FindOrCreateEntry(std::uint32_t uniqueId)
{
    auto found = cameras_.find(uniqueId);
    if (found != cameras_.end()) {
        // A camera plugged in again before its old window has gone is refused here, because the
        // old entry still carries the previous handle and window pointers.
        if (!found->second.removed)
            return &found->second;
        // Its last window is still finishing busy work after an unplug.
        ShowErrorBox(tr("Failed to get camera's info"), TcErrUnplugged);
        return nullptr;
    }
    // Filled as a local first, so a failed query leaves no half-made entry in the table.
    CameraEntry entry;
    const eTcError result = TcCameraInfo(uniqueId, &entry.info);
    if (result != TcErrNone) {
        ShowErrorBox(tr("Failed to get camera's info"), result);
        return nullptr;
    }
    try {
        // Map elements do not move when others are added or erased. Tool windows can therefore
        // keep pointing at the entry's info for as long as the entry exists.
        return &cameras_.emplace(uniqueId, entry).first->second;
    } catch (const std::bad_alloc&) {
        ShowErrorBox(tr(kNoMemory), TcErrResources);
        return nullptr;
    }
}

void CMainFrame::OnCameraAction(std::uint32_t uniqueId, std::uint32_t action)
{
    // The wait cursor lasts for the scope of this method, which covers opening the camera and
    // building the window.
    WaitCursor wait;
    CameraEntry* entry = FindOrCreateEntry(uniqueId);
    if (!entry)
        return;
    switch (action) {
    case kActionInformation:
        ShowInformation(uniqueId, *entry);
        break;
    case kActionAttributes:
        ShowAttributes(uniqueId, *entry);
        break;
    case kActionLiveView:
        ShowLiveView(uniqueId, *entry);
        break;
    case kActionHistogram:
        ShowHistogram(uniqueId, *entry);
        break;
    case kActionEvents:
        ShowEvents(uniqueId, *entry);
        break;
    case kActionExportSetup:
        ExportSetup(uniqueId, *entry);
        break;
    default:
        break; // the entry exists now; nothing else to do
    }
}

eTcError CMainFrame::OpenCamera(std::uint32_t uniqueId, CameraEntry& entry)
{
    // An open camera keeps the handle and access it has; a monitor handle is not upgraded to
    // master by a later action.
    if (entry.handle)
        return TcErrNone;
    hTcCamera handle = nullptr;
    eTcError result = TcCameraOpen(uniqueId, TcAccessMaster, &handle);
    if (result == TcErrNone) {
        entry.handle = handle;
        entry.openedAsMaster = 1;
        return result;
    }
    // Only a denied master access leads to a second try; any other error goes straight back. If
    // the monitor open succeeds, the result is TcErrNone with openedAsMaster at 0, which later
    // makes the attributes window read-only. The entry is written only after a success, so a
    // failure leaves its handle null.
    if (result == TcErrAccessDenied) {
        result = TcCameraOpen(uniqueId, TcAccessMonitor, &handle);
        if (result == TcErrNone) {
            entry.handle = handle;
            entry.openedAsMaster = 0;
        }
    }
    return result;
}

bool CMainFrame::OpenOrReport(std::uint32_t uniqueId, CameraEntry& entry)
{
    const eTcError opened = OpenCamera(uniqueId, entry);
    if (opened != TcErrNone)
        ShowErrorBox(tr(kOpenFailed), opened);
    return opened == TcErrNone;
}

void CMainFrame::ReleaseIfUnused(std::uint32_t uniqueId, CameraEntry& entry)
{
    // Information and histogram windows are not counted, as they are made without a handle. A
    // camera with only those left is closed, and it also stops being the current camera.
    if (entry.attributes || entry.live || entry.events)
        return;
    CloseIfUnheld(entry);
    if (currentCamera_ == uniqueId)
        currentCamera_ = 0;
}

void CMainFrame::CloseIfUnheld(CameraEntry& entry)
{
    // The holders are checked again because tool failures and the setup export call this directly.
    // An action can thus call it without knowing whether it opened the camera itself or found it
    // open for another window.
    if (entry.attributes || entry.live || entry.events || !entry.handle)
        return;
    TcCameraClose(entry.handle); // a failed close forgets the handle all the same
    entry.handle = nullptr;
}

CameraEntry* CMainFrame::PresentEntry(std::uint32_t uniqueId)
{
    auto found = cameras_.find(uniqueId);
    return found == cameras_.end() || found->second.removed ? nullptr : &found->second;
}

void CMainFrame::Activate(CChildFrame* window)
{
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
}

// The result is non-null only for a window made by this call. An activated window and a failure
// both give null, so callers can hang first-time work on the result. After a failure they must not
// touch the entry, since it may have been erased while the box was up.
CChildFrame* CMainFrame::ShowToolWindow(std::uint32_t uniqueId, CameraEntry& entry,
                                        const ToolWindow& tool)
{
    if (tool.opensCamera && !OpenOrReport(uniqueId, entry))
        return nullptr;
    if (CChildFrame* present = entry.*tool.slot) {
        Activate(present);
        return nullptr;
    }
    ToolFailure failure;
    std::unique_ptr<CChildFrame> window = CreateToolWindow(entry, tool, failure);
    if (!window) {
        // Before the box: while it is up the camera may be unplugged and
        // its entry erased.
        if (tool.opensCamera)
            CloseIfUnheld(entry);
        ShowErrorBox(failure.text, failure.code);
        return nullptr;
    }
    if (tool.beforeShow)
        tool.beforeShow(*window);
    // Showing comes before recording, so anything triggered by Show that looks in the entry does
    // not see this window yet. Messages posted to it earlier are handled later, when the slot is
    // filled. Release only ends the temporary ownership; the MDI area has the window by now.
    window->Show(Icon(tool.icon));
    entry.*tool.slot = window.release();
    return entry.*tool.slot;
}

std::unique_ptr<CChildFrame>
CMainFrame::CreateToolWindow(CameraEntry& entry, const ToolWindow& tool, ToolFailure& failure)
{
    if (tool.prepare) {
        // A forced failure skips the real check and reports an unplugged camera. Tools without a
        // prepare function never reach this step.
        const eTcError prepared = StepFails(ToolStep::Prepare) ? TcErrUnplugged : tool.prepare();
        if (prepared != TcErrNone) {
            failure = {tr(kOpenFailed), prepared};
            return nullptr;
        }
    }
    // Owned here until Create places it in the MDI area.
    std::unique_ptr<CChildFrame> window = StepFails(ToolStep::Allocate) ? nullptr : tool.make();
    if (!window) {
        failure = {tr(kNoMemory), TcErrResources};
        return nullptr;
    }
    // Create runs even when this step is set to fail, so the test discards a window that really
    // was created. Either way the unique pointer destroys it on return, and no slot was set.
    if (!window->Create(&entry.info) || StepFails(ToolStep::Create)) {
        failure = {tr(tool.createFailed), TcErrNone};
        return nullptr;
    }
    return window;
}

// Needs no open camera: the window is created from the copy of the camera's info in the entry, so
// it neither opens the camera nor keeps it open.
void CMainFrame::ShowInformation(std::uint32_t uniqueId, CameraEntry& entry)
{
    ShowToolWindow(uniqueId, entry,
                   {
                       .slot = &CameraEntry::information,
                       .opensCamera = false,
                       .icon = kIconInfo,
                       .createFailed = QT_TR_NOOP("Failed to create the info window"),
                       .make = [this] { return Allocate<CInfoFrame>(this); },
                   });
}

void CMainFrame::ShowAttributes(std::uint32_t uniqueId, CameraEntry& entry)
{
    ShowToolWindow(uniqueId, entry,
                   {
                       .slot = &CameraEntry::attributes,
                       .opensCamera = true,
                       .icon = kIconAttributes,
                       .createFailed = QT_TR_NOOP("Failed to create the control window"),
                       // Read-only or not is known once the camera is open.
                       .make =
                           [this, &entry] {
                               // The entry is captured by reference and read only when the tool is
                               // made, after the open has filled in the handle and access. Copying
                               // the handle into the lambda earlier would pass null for a camera
                               // not yet open.
                               return Allocate<CCtrlFrame>(this, entry.handle,
                                                           entry.openedAsMaster == 0);
                           },
                       .beforeShow =
                           [&entry](CChildFrame& window) {
                               // With a live view already running, the new window gets the same
                               // refresh that ShowLiveView posts when the two are opened in the
                               // other order.
                               if (entry.live)
                                   PostMessage<CtrlRefreshMessage>(&window);
                           },
                   });
}

void CMainFrame::ShowLiveView(std::uint32_t uniqueId, CameraEntry& entry)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const CChildFrame* window = ShowToolWindow(
        uniqueId, entry,
        {
            .slot = &CameraEntry::live,
            .opensCamera = true,
            .icon = kIconLiveView,
            .createFailed = QT_TR_NOOP("Failed to create the live window"),
            // Runs after prepare, which has read the size.
            .make = [&] { return Allocate<CFinderFrame>(this, entry.handle, width, height); },
            .prepare = [&] { return ReadImageSize(entry.handle, width, height); },
        });
    // The order of the test matters: a null window may follow an error box during which the entry
    // was erased, so the entry is read only when a window was made.
    if (window && entry.attributes)
        PostMessage<CtrlRefreshMessage>(entry.attributes);
}

void CMainFrame::ShowHistogram(std::uint32_t uniqueId, CameraEntry& entry)
{
    // The histogram is fed by the live view, so without one there would be nothing to fill it.
    // This is a refusal rather than a camera error, hence code 0.
    if (!entry.live) {
        ShowErrorBox(tr("You must be streaming from this camera before opening the histogram"), 0);
        return;
    }
    CChildFrame* window =
        ShowToolWindow(uniqueId, entry,
                       {
                           .slot = &CameraEntry::histogram,
                           .opensCamera = false,
                           .icon = kIconHistogram,
                           .createFailed = QT_TR_NOOP("Failed to create the info window"),
                           .make = [this] { return Allocate<CHistFrame>(this); },
                       });
    // Tells the live view which window to feed. OnChildDestroyed later sends null to end this, so
    // the live view is not left with a pointer to a destroyed window. As in ShowLiveView, the
    // entry is read only after a success.
    if (window)
        SendMessage<LiveHistMessage>(entry.live, {window});
}

void CMainFrame::ShowEvents(std::uint32_t uniqueId, CameraEntry& entry)
{
    ShowToolWindow(
        uniqueId, entry,
        {
            .slot = &CameraEntry::events,
            .opensCamera = true,
            .icon = kIconEvents,
            .createFailed = QT_TR_NOOP("Failed to create the events window"),
            .make = [this, &entry] { return Allocate<CEventsFrame>(this, entry.handle); },
        });
}

void CMainFrame::ExportSetup(std::uint32_t uniqueId, CameraEntry& entry)
{
    const QString path = AskSetupExportPath(this, entry.info);
    if (path.isEmpty())
        return;
    // The dialog ran an event loop: the camera may have been unplugged and
    // its entry erased meanwhile.
    CameraEntry* present = PresentEntry(uniqueId);
    if (!present) {
        ShowErrorBox(tr(kOpenFailed), TcErrUnplugged);
        return;
    }
    // From here on only the entry looked up after the dialog is used; the reference passed in may
    // be dead. If the open fails, nothing has to be closed.
    if (!OpenOrReport(uniqueId, *present))
        return;
    WriteSetupFile(present->handle, path); // a file that cannot be written says nothing
    // If a tool window holds the camera, the open above did nothing and this leaves it open. If
    // the export opened it, it is closed again here.
    CloseIfUnheld(*present);
}

CFinderFrame* CMainFrame::LiveViewOf(std::uint32_t uniqueId) const
{
    const CameraEntry* entry = Entry(uniqueId);
    // A missing entry and an empty slot both end as null, since the cast passes null through.
    return entry ? qobject_cast<CFinderFrame*>(entry->live) : nullptr;
}

CSaveNextDlg* CMainFrame::SaveNextDialog() const
{
    // The guarded pointer turns null by itself when the dialog is destroyed, so a stale dialog is
    // not returned.
    return saveNext_;
}

void CMainFrame::ShowSaveNextDialog()
{
    CSaveNextDlg* dialog = saveNext_;
    if (dialog && dialog->isVisible())
        return;
    delete dialog; // hidden by its cancel: made afresh
    if (!LiveViewOf(currentCamera_)) {
        ShowNoLiveViewBox();
        return;
    }
    // The dialog gets functions instead of a live view pointer, so each call finds the view and
    // the current camera as they are then, even if windows closed or changed after it was opened.
    saveNext_ = new CSaveNextDlg(
        this, [this](std::uint32_t uniqueId) { return LiveViewOf(uniqueId); },
        [this] { return currentCamera_; }, [] { ShowNoLiveViewBox(); });
    saveNext_->show();
}

CLinkPlanDlg* CMainFrame::LinkPlanDialog() const
{
    return linkPlan_;
}

// The plan covers the open cameras that stream at a fixed frame rate; the
// dialog is made afresh, as the cameras open may have changed.
void CMainFrame::ShowLinkPlanDialog()
{
    delete linkPlan_;
    std::vector<plan::sCameraDemand> demands;
    std::vector<std::uint32_t> planned;
    std::set<std::uint32_t> adapters;
    QStringList leftOut;
    for (const auto& [uniqueId, entry] : cameras_) {
        if (!entry.handle || entry.removed)
            continue;
        plan::sCameraDemand demand;
        const QString name = FieldText(entry.info.SerialString, sizeof entry.info.SerialString);
        demand.name = name.toStdString();
        // A camera that cannot be read and one that reads well but cannot be planned are treated
        // alike: its name is kept for the note at the end and it adds nothing to the plan.
        if (std::string failed; plan::ReadDemand(entry.handle, demand, failed) != TcErrNone ||
                                !plan::IsPlannable(demand)) {
            leftOut << name;
            continue;
        }
        // Both lists grow together, so index i in the demands and in planned means the same
        // camera. The apply function depends on that, and a camera that is left out must skip
        // both.
        demands.push_back(demand);
        planned.push_back(uniqueId);
        adapters.insert(entry.info.InterfaceId);
    }
    if (demands.empty()) {
        PresentBox(this, QMessageBox::Warning, tr("Share link ..."),
                   tr("Open the cameras that share the link first: the plan covers the open "
                      "cameras that stream at a fixed frame rate."));
        return;
    }
    // One adapter's speed is the link's; cameras behind several leave it to the user.
    const std::uint32_t linkMbps =
        adapters.size() == 1 ? plan::AdapterLinkMbps(plan::AdapterName(*adapters.begin())) : 0;
    // The ids are copied because the dialog uses this function after the method has returned. The
    // handle is looked up on each call, so a camera closed meanwhile yields an error instead of a
    // stale handle, and one reopened is reached through its new handle.
    auto apply = [this, planned](std::size_t i, std::uint64_t bytesPerSecond,
                                 plan::sApplied& applied, std::string& failed) {
        const hTcCamera handle = HandleOf(planned[i]);
        if (!handle)
            return TcErrUnplugged;
        return plan::ApplySetting(handle, bytesPerSecond, applied, failed);
    };
    linkPlan_ = new CLinkPlanDlg(this, std::move(demands), linkMbps, apply);
    linkPlan_->show();
    // Shown after the dialog, and only when at least one camera could be planned; otherwise the
    // box above has already ended the method.
    if (!leftOut.isEmpty())
        PresentBox(this, QMessageBox::Information, tr("Share link ..."),
                   tr("Left out of the plan (no fixed frame rate to read): %1")
                       .arg(leftOut.join(QStringLiteral(", "))));
}

// Has no owner and uses no member, so the save dialog can call it through a lambda that captures
// nothing.
void CMainFrame::ShowNoLiveViewBox()
{
    PresentBox(nullptr, QMessageBox::Critical, tr("Error!"),
               tr("You need to start streaming from one of the open camera to use this tool."));
}

void CMainFrame::OnChildEvent(const ChildEventFields& child)
{
    switch (child.change) {
    case ChildChange::Destroyed:
        OnChildDestroyed(child.window);
        break;
    case ChildChange::Activated:
        OnChildActivated(child.uniqueId);
        break;
    }
}

void CMainFrame::OnChildActivated(std::uint32_t uniqueId)
{
    currentCamera_ = uniqueId;
    // Activation can also come when no list window exists, for instance after its creation failed.
    if (list_)
        list_->SelectCamera(currentCamera_);
    ShowLiveStatus();
}

// The window is only compared with the slots and never dereferenced, as it is on its way out. One
// window sits in one slot, so the search ends at the first match; it must not go on, because the
// entry may be erased by then.
void CMainFrame::OnChildDestroyed(CChildFrame* window)
{
    for (auto& [id, entry] : cameras_) {
        CChildFrame* closeToo = nullptr;
        if (entry.attributes == window) {
            entry.attributes = nullptr;
        } else if (entry.live == window) {
            // Cleared before the status line is worked out, or the vanishing view would be asked
            // for its text.
            entry.live = nullptr;
            ShowLiveStatus(); // another live view's line may show now
            if (entry.attributes)
                PostMessage<CtrlRefreshMessage>(entry.attributes);
            closeToo = entry.histogram; // a histogram has nothing to show without its live view
        } else if (entry.information == window) {
            entry.information = nullptr;
        } else if (entry.events == window) {
            entry.events = nullptr;
        } else if (entry.histogram == window) {
            // If the live view went first, its slot is already null and no message is sent;
            // otherwise the view keeps running without a histogram.
            entry.histogram = nullptr;
            if (entry.live)
                SendMessage<LiveHistMessage>(entry.live, {nullptr});
        } else {
            continue;
        }
        // A copy, because id refers to the key inside the map element that the calls below may
        // erase.
        const std::uint32_t uniqueId = id;
        ReleaseIfUnused(uniqueId, entry);
        // Last, as it comes back here and may erase the entry.
        if (closeToo)
            closeToo->DestroyNow();
        else
            EraseIfRemoved(uniqueId);
        return;
    }
}

void CMainFrame::EraseIfRemoved(std::uint32_t uniqueId)
{
    // All three conditions matter: the entry of a camera still plugged in stays for reuse without
    // windows, and an unplugged one must wait because its windows point into its info.
    auto found = cameras_.find(uniqueId);
    if (found != cameras_.end() && found->second.removed && !found->second.HasWindows())
        cameras_.erase(found);
}

void CMainFrame::OnCameraRemoval(std::uint32_t uniqueId)
{
    auto found = cameras_.find(uniqueId);
    if (found == cameras_.end() || found->second.removed)
        return;
    // Each close reports back (ChildChange::Destroyed) and releases the camera when
    // the last window holding it goes; the entry stays in place meanwhile.
    CameraEntry& entry = found->second;
    // The list copies the four pointers before the first close. The histogram comes first because
    // the end of the live view destroys it too; placed later, its copied pointer could be stale
    // when its turn came.
    for (CChildFrame* window : {entry.histogram, entry.attributes, entry.live, entry.events}) {
        if (window)
            window->RequestClose();
    }
    if (entry.information)
        entry.information->DestroyNow();
    // A window still busy keeps the entry, marked removed, until it goes;
    // the camera is released then, so a later reopen works.
    entry.removed = true;
    // Erases at once if every window has gone; otherwise the entry waits for OnChildDestroyed to
    // do it.
    EraseIfRemoved(uniqueId);
}

void CMainFrame::OnCommandForwarding(std::uint32_t code, std::uint32_t uniqueId)
{
    if (code != kForwardToLiveView)
        return;
    const CameraEntry* entry = Entry(uniqueId);
    // A command for a camera without a live view is dropped silently.
    if (entry && entry->live)
        entry->live->OnForwardedCommand(uniqueId);
}

void CMainFrame::CloseToolWindows()
{
    std::vector<CameraEntry*> open;
    for (auto& [id, entry] : cameras_) {
        // Only cameras that are open take part. The information window of a camera that was never
        // opened stays until the destructor deletes it.
        if (entry.handle)
            open.push_back(&entry);
    }
    // No frame is drawn once closing begins.
    for (CameraEntry* entry : open) {
        if (entry->live)
            entry->live->hide();
    }
    for (CameraEntry* entry : open) {
        if (entry->live)
            entry->live->RequestClose();
        // The slot is read now rather than saved earlier: if the live view has already gone, it
        // took the histogram with it and the slot is null.
        if (entry->histogram)
            entry->histogram->RequestClose();
        if (entry->attributes)
            entry->attributes->RequestClose();
        if (entry->information)
            entry->information->DestroyNow();
        if (entry->events)
            entry->events->RequestClose();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The tool windows are asked to close before the base class handles the event, while the main
    // window can still receive their reports and release the cameras.
    CloseToolWindows();
    QMainWindow::closeEvent(event);
}

} // namespace orvisto
