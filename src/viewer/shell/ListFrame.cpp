/*
 * Keeps the tree of connected cameras under a host item and turns toolbar clicks into actions for
 * the main window. Each item stores its camera's unique id as user data, and that id is the key
 * for lookup, selection and messages. The constructor registers for link events, Create builds the
 * widgets and takes the first listing, and from then on events add or remove items. The library
 * reports those events through a callback that only posts, so the tree is changed in the window's
 * own event handler. Seeking by address takes a separate path that needs no selected camera.
 */
#include "ListFrame.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "ChildFrame.h"
#include "IPInput.h"
#include "Icons.h"
#include "MainFrame.h"
#include "Messages.h"
#include "StatusTexts.h"

namespace orvisto {
namespace {

// Limits the first listing in ListCameras only; cameras added later by link events are not counted
// against it.
constexpr int kListCapacity = 50;

// The text id serves twice: as the action's caption and, while the mouse is over the button, as
// the status bar message.
struct ToolButton {
    std::uint32_t command;
    int bitmap;
    std::uint32_t text;
};

// Left to right.
constexpr std::array<ToolButton, 7> kButtons = {{
    {kActionInformation, kBitmapInfo, kIdsShowInfo},
    {kActionAttributes, kBitmapWrench, kIdsShowAttributes},
    {kActionLiveView, kBitmapEye, kIdsShowLiveView},
    {kActionHistogram, kBitmapTwoPeaks, kIdsShowHistogram},
    {kActionEvents, kBitmapFilmStrip, kIdsShowEvents},
    {kCommandSeek, kBitmapTarget, kIdsSeekByAddress},
    {kActionExportSetup, kBitmapExport, kIdsExportSetup},
}};

const char* const kPropertyText = "statusTextId";

// Runs on "GvPnPNotifier": only posts to the window.
void LinkCallback(void* context, eTcInterface, eTcLinkEvent event, std::uint32_t uniqueId)
{
    PostMessage<TcCameraEventMessage>(static_cast<QObject*>(context), {event, uniqueId});
}

std::uint32_t ItemData(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toUInt();
}

} // namespace

CListFrame::CListFrame(CMainFrame* main) : main_(main)
{
    setObjectName(QStringLiteral("cameras"));
    // A caption only: no system menu, sizing border or boxes.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // LinkCallback casts the void pointer back to QObject*, so it has to start as exactly that
    // type and not as CListFrame*.
    void* context = static_cast<QObject*>(this);
    const bool added = TcLinkCallbackRegister(LinkCallback, TcLinkAdd, context) == TcErrNone;
    const bool removed = TcLinkCallbackRegister(LinkCallback, TcLinkRemove, context) == TcErrNone;
    // One successful registration is enough to need the cleanup in the destructor.
    registered_ = added || removed;
}

CListFrame::~CListFrame()
{
    // The library holds this window's address as context, so the callbacks must be withdrawn
    // before the window is gone.
    if (registered_) {
        TcLinkCallbackUnRegister(LinkCallback, TcLinkAdd);
        TcLinkCallbackUnRegister(LinkCallback, TcLinkRemove);
    }
}

QString CListFrame::ItemText(const sTcCameraInfo& info)
{
    return FieldText(info.SerialString, sizeof info.SerialString) + QStringLiteral(" (") +
           FieldText(info.DisplayName, sizeof info.DisplayName) + QStringLiteral(")");
}

bool CListFrame::Create()
{
    if (!main_)
        return false;
    // Dereferences the main window, which is why a null one is refused above.
    main_->MdiArea()->addSubWindow(this);
    setWindowTitle(tr("Cameras"));

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tree_ = new QTreeWidget(client);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setColumnCount(1);
    layout->addWidget(tree_, 1);

    toolbar_ = new QToolBar(client);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(toolbar_);
    AddButtons();
    setWidget(client);

    host_ = new QTreeWidgetItem(tree_, QStringList(tr("Host")));
    // Marks the root as not being a camera; SelectedCamera and OnCommand test for this value.
    host_->setData(0, Qt::UserRole, kHostItemData);
    // Needs host_ as the parent for the items. Cameras that were announced between registration
    // and this call may be listed here and again by a waiting event; OnLinkEvent drops the second
    // entry.
    ListCameras();
    resize(220, 300);
    // Freezes the size just set, so the list stays at 220 x 300.
    setFixedSize(size());
    tree_->setFocus();
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                // Activation would otherwise leave the keyboard focus elsewhere; the tree takes it
                // each time the window becomes active.
                if (now & Qt::WindowActive)
                    tree_->setFocus();
            });
    return true;
}

void CListFrame::AddButtons()
{
    // Each new button goes in front, so the loop runs right to left.
    for (auto it = kButtons.rbegin(); it != kButtons.rend(); ++it) {
        const ToolButton button = *it;
        auto* action =
            new QAction(ToolbarBitmap(button.bitmap), StringResource(button.text), toolbar_);
        // Button finds the action again by this name, so both places must format the command
        // alike.
        action->setObjectName(QStringLiteral("command%1").arg(button.command));
        action->setProperty(kPropertyText, button.text);
        // The command is copied into the lambda because the loop's button is gone by the time of a
        // click.
        connect(action, &QAction::triggered, this,
                [this, command = button.command] { OnCommand(command); });
        const QList<QAction*> present = toolbar_->actions();
        // A null anchor appends, which serves the first round on an empty toolbar. After that each
        // action goes before the current first: export, then seek in front of it, and so on until
        // information is leftmost.
        toolbar_->insertAction(present.isEmpty() ? nullptr : present.first(), action);
        // The toolbar creates the widget during insertAction, so the filter can be installed only
        // afterwards.
        if (QWidget* widget = toolbar_->widgetForAction(action))
            widget->installEventFilter(this);
    }
}

QToolButton* CListFrame::Button(std::uint32_t command) const
{
    auto* action = toolbar_->findChild<QAction*>(QStringLiteral("command%1").arg(command));
    return action ? qobject_cast<QToolButton*>(toolbar_->widgetForAction(action)) : nullptr;
}

bool CListFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The hot button's text in the status bar, "Ready" once the mouse leaves.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && button->defaultAction()) {
            const std::uint32_t text =
                event->type() == QEvent::Enter
                    ? button->defaultAction()->property(kPropertyText).toUInt()
                    : kIdsReady;
            // Only the id is passed; entering the eye button, for example, hands over
            // kIdsShowLiveView, and leaving it hands over kIdsReady.
            main_->SetMessageString(text);
        }
    }
    // The button's own status tip would clear the bar a second time.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMdiSubWindow::eventFilter(watched, event);
}

void CListFrame::ListCameras()
{
    std::array<sTcCameraInfo, kListCapacity> list{};
    std::uint32_t connected = 0;
    const std::uint32_t filled = TcCameraList(list.data(), kListCapacity, &connected);
    // More cameras than room: list none until link events arrive.
    if (filled == connected) {
        for (std::uint32_t i = 0; i < filled; ++i)
            AppendCamera(list[i]);
    }
    // Selects the first camera so that the toolbar works at once; with none listed, nothing is
    // selected, not even the host.
    if (host_->childCount() > 0)
        tree_->setCurrentItem(host_->child(0));
    else
        tree_->setCurrentItem(nullptr);
    host_->setExpanded(true);
}

void CListFrame::AppendCamera(const sTcCameraInfo& info)
{
    auto* item = new QTreeWidgetItem(host_, QStringList(ItemText(info)));
    // FindCamera and the commands read this id back; the visible text is for display only.
    item->setData(0, Qt::UserRole, info.UniqueId);
}

QTreeWidgetItem* CListFrame::FindCamera(std::uint32_t uniqueId) const
{
    for (int i = 0; i < host_->childCount(); ++i) {
        if (ItemData(host_->child(i)) == uniqueId)
            return host_->child(i);
    }
    return nullptr;
}

void CListFrame::SelectCamera(std::uint32_t uniqueId)
{
    if (QTreeWidgetItem* item = FindCamera(uniqueId))
        tree_->setCurrentItem(item);
}

QStringList CListFrame::CameraItems() const
{
    QStringList texts;
    for (int i = 0; i < host_->childCount(); ++i)
        texts << host_->child(i)->text(0);
    return texts;
}

std::uint32_t CListFrame::SelectedCamera() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    // Both no selection and the host item give 0, so callers need a single test.
    return item && ItemData(item) != kHostItemData ? ItemData(item) : 0;
}

bool CListFrame::event(QEvent* event)
{
    // Link events posted by LinkCallback arrive here on the window's thread, where touching the
    // tree is allowed.
    if (const auto* link = MessageAs<TcCameraEventMessage>(event)) {
        OnLinkEvent(link->event, link->uniqueId);
        return true;
    }
    return QMdiSubWindow::event(event);
}

void CListFrame::OnLinkEvent(std::uint32_t event, std::uint32_t uniqueId)
{
    if (!host_)
        return; // not created yet
    if (event == TcLinkAdd) {
        // A camera already listed is left alone, so a repeated add event makes no second item.
        if (FindCamera(uniqueId))
            return;
        sTcCameraInfo info{};
        // The event carries only an id, and the camera may be gone again by now; without a
        // description there is nothing to list.
        if (TcCameraInfo(uniqueId, &info) != TcErrNone)
            return;
        AppendCamera(info);
        host_->setExpanded(true);
        return;
    }
    if (event != TcLinkRemove || host_->childCount() == 0)
        return;
    if (QTreeWidgetItem* item = FindCamera(uniqueId)) {
        // Must be read before the delete, which takes the item out of the tree and can move the
        // current item by itself.
        const bool selected = tree_->currentItem() == item;
        delete item;
        // The deleted item no longer counts as a child, so child 0 is a remaining camera.
        // Selection of another camera is left as it was.
        if (selected)
            tree_->setCurrentItem(host_->childCount() > 0 ? host_->child(0) : nullptr);
    }
    // Goes out even when the id had no item here, as long as the list holds some camera, so that
    // the main window learns of the removal.
    PostMessage<CameraRemovalMessage>(main_, {uniqueId});
}

void CListFrame::ReportError(const QString& text)
{
    PostMessage<ErrorReportMessage>(main_, {text});
}

void CListFrame::OnCommand(std::uint32_t command)
{
    // Handled before the selection test, because a search by address is useful with an empty list.
    if (command == kCommandSeek) {
        OnSeek();
        return;
    }
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item || ItemData(item) == kHostItemData) {
        ReportError(tr("You must select a camera first."));
        return;
    }
    // Posted, so this click handler returns before the main window acts on the command.
    PostMessage<CameraActionMessage>(main_, {ItemData(item), command});
}

void CListFrame::OnSeek()
{
    CIPInput dialog(main_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SeekAddress(dialog.Address());
}

void CListFrame::SeekAddress(std::uint32_t address)
{
    // The dialog yields 0 for incomplete input, which ends the search without an error message.
    if (address == 0)
        return;
    sTcCameraInfo info{};
    // The lookup blocks this thread until it returns. Override cursors stack in Qt, so the restore
    // must follow on every path, before the result is examined.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const eTcError result = TcCameraInfoByAddr(address, &info, nullptr);
    QApplication::restoreOverrideCursor();
    // A camera found here is listed when its link event comes.
    if (result != TcErrNone)
        ReportError(tr("Sorry, no such camera was detected."));
}

} // namespace orvisto
