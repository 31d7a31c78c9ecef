/*
 * Shows a camera's attributes as a category tree and edits the selected one. Create builds the
 * widgets, fills the tree and only then starts the timer, whose ticks re-read leaves through
 * RefreshSubtree. Selecting a row caches its name and info and puts a matching editor in the
 * strip; OnValueCommand then writes or reloads using that cached selection. After a successful
 * write the affected rows are read again, and when the attribute impacts the image the whole step
 * is bracketed by stop and start messages to the live view.
 */
#include "CtrlFrame.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "AttrValueText.h"
#include "CategoryPath.h"
#include "EditorBinding.h"
#include "ImpactList.h"
#include "MainFrame.h"
#include "Messages.h"
#include "WaitCursor.h"

namespace orvisto {
namespace {

// A monitor tick re-reads every leaf, a master tick only the volatile values, so the master gets
// the shorter period.
constexpr int kMonitorRefreshMs = 1000;
constexpr int kMasterRefreshMs = 350;
constexpr int kStripHeight = 31;
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 350;

// Holds the value editor; light grey, so the strip shows without one.
class CContainerView : public QWidget {
public:
    explicit CContainerView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("cntview"));
        setFixedHeight(kStripHeight);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xD3, 0xD3, 0xD3));
    }
};

// Only the item's own children; deeper levels keep the catalogue's order.
void SortChildrenByName(QTreeWidgetItem* item)
{
    // Taking children out of the tree drops their expanded state, so this has to run before
    // ListAttributes expands anything. The comparison goes by character code: "Zoom" sorts before
    // "auto".
    QList<QTreeWidgetItem*> children = item->takeChildren();
    std::stable_sort(
        children.begin(), children.end(),
        [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return a->text(0) < b->text(0); });
    item->addChildren(children);
}

} // namespace

CCtrlFrame::CCtrlFrame(CMainFrame* main, hTcCamera camera, bool readOnly)
    : CChildFrame(main), camera_(camera), readOnly_(readOnly)
{
    connect(&refresh_, &QTimer::timeout, this, &CCtrlFrame::RefreshNow);
}

CCtrlFrame::~CCtrlFrame() = default;

bool CCtrlFrame::Create(const sTcCameraInfo* info)
{
    // CustomizeWindowHint drops the default decorations, so only the listed ones remain and there
    // is no maximise button.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    if (!camera_ || !Initialise(info, readOnly_ ? kKindControlsReadOnly : kKindControls))
        return false;
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ctrlclient"));
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // A monitor window gives the tree no observer; OnAttributeSelected also refuses in that mode,
    // so the strip stays empty.
    tree_ = new CAttrTreeView(readOnly_ ? nullptr : this, client);
    container_ = new CContainerView(client);
    column->addWidget(tree_, 1);
    column->addWidget(container_);
    setWidget(client);
    setMinimumSize(kClientWidth, kClientHeight);
    ListAttributes();
    tree_->setFocus();
    // Started last, because a tick walks tree_; an early return above leaves the tree null and the
    // timer idle.
    refresh_.start(readOnly_ ? kMonitorRefreshMs : kMasterRefreshMs);
    return true;
}

void CCtrlFrame::ListAttributes()
{
    const char* const* names = nullptr;
    std::uint32_t count = 0;
    if (TcAttrList(camera_, &names, &count) != TcErrNone || !names)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (names[i])
            AddAttribute(names[i]);
    }
    QTreeWidgetItem* root = tree_->Root();
    SortChildrenByName(root);
    if (root->childCount() > 0)
        tree_->setCurrentItem(root->child(0));
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(true);
    tree_->setCurrentItem(root);
}

void CCtrlFrame::AddAttribute(const char* name)
{
    sTcAttrInfo info{};
    if (TcAttrInfo(camera_, name, &info) != TcErrNone)
        return;
    QTreeWidgetItem* category = FindOrCreateCategory(
        tree_->Root(), QString::fromLatin1(info.category ? info.category : "/"));
    QString value;
    // An attribute whose value cannot be formatted gets no row, so refreshes do not visit it.
    if (!FormatAttrValue(camera_, name, info, value))
        return;
    auto* item = new QTreeWidgetItem(category, QStringList{QString::fromLatin1(name), value});
    MarkAttribute(item);
}

void CCtrlFrame::RefreshSubtree(QTreeWidgetItem* item, std::uint32_t mask)
{
    // RefreshImpacted and OnLiveViewChanged pass a lookup's result straight in, so null must be
    // harmless here.
    if (!item)
        return;
    if (item->childCount() == 0) {
        RefreshItem(item, mask);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        RefreshSubtree(item->child(i), mask);
}

void CCtrlFrame::RefreshItem(QTreeWidgetItem* item, std::uint32_t mask)
{
    const QByteArray name = item->text(0).toLatin1();
    sTcAttrInfo info{};
    if (TcAttrInfo(camera_, name.constData(), &info) != TcErrNone)
        return;
    // The flags are asked anew on each pass and tested before the value is read: with
    // TcFlagVolatile as mask, other leaves cost only the info call.
    if (mask != 0 && !(info.flags & mask))
        return;
    QString value;
    // Unchanged text is not set again, which spares the tree needless change signals and repaints.
    if (FormatAttrValue(camera_, name.constData(), info, value) && item->text(1) != value)
        item->setText(1, value);
}

void CCtrlFrame::RefreshNow()
{
    if (!tree_)
        return;
    if (!readOnly_) {
        RefreshSubtree(tree_->Root(), TcFlagVolatile);
        return;
    }
    WaitCursor wait;
    RefreshSubtree(tree_->Root(), 0);
}

void CCtrlFrame::RefreshImpacted(const sTcAttrInfo& written)
{
    for (const QString& path : ImpactPaths(written.impact, written.category))
        RefreshSubtree(LookupCategory(tree_->Root(), path), 0);
}

void CCtrlFrame::showEvent(QShowEvent* event)
{
    CChildFrame::showEvent(event);
    // The frame's borders are known only once it is shown in the MDI area.
    if (!sized_) {
        // Done on the first show only, so later shows keep whatever size the user has chosen.
        sized_ = true;
        FitClientSize(kClientWidth, kClientHeight);
    }
}

bool CCtrlFrame::event(QEvent* event)
{
    if (MessageAs<CtrlRefreshMessage>(event)) {
        OnLiveViewChanged();
        return true;
    }
    return CChildFrame::event(event);
}

void CCtrlFrame::OnLiveViewChanged()
{
    // The main window posts this when the camera's live view came or went.
    const CameraEntry* entry = Main() ? Main()->Entry(UniqueId()) : nullptr;
    // When the entry is gone the pointer is cleared, and Apply then writes without stopping
    // anything.
    liveView_ = entry ? entry->live : nullptr;
    if (tree_)
        RefreshSubtree(LookupCategory(tree_->Root(), QStringLiteral("/Acquisition")), 0);
}

void CCtrlFrame::OnClosing()
{
    // Stopped before the base class closes, so no tick reads the camera from then on.
    refresh_.stop();
    CChildFrame::OnClosing();
}

void CCtrlFrame::SetEditor(std::unique_ptr<CValueView> editor)
{
    if (editor_) {
        // Hidden at once because the deletion waits for the event loop; otherwise the old and new
        // editors would share the strip for a moment.
        editor_->hide();
        editor_->deleteLater();
    }
    // Ownership passes to the container as Qt parent; editor_ only watches the object and turns
    // null when it is destroyed.
    editor_ = editor.release();
    if (editor_) {
        container_->layout()->addWidget(editor_);
        editor_->show();
    }
}

void CCtrlFrame::OnAttributeSelected(const QString& name)
{
    if (readOnly_)
        return;
    selected_ = name.toLatin1();
    // Cleared before any query, so each early return below leaves an empty strip rather than the
    // previous attribute's editor.
    SetEditor(nullptr);
    sTcAttrInfo info{};
    const eTcError result = TcAttrInfo(camera_, selected_.constData(), &info);
    if (result != TcErrNone) {
        // The old info must not stay paired with the new name; zeroed flags also make Reload do
        // nothing.
        selectedInfo_ = {};
        impactsImage_ = false;
        ReportError(tr("Failed to get info on the attribute"), result);
        return;
    }
    selectedInfo_ = info;
    impactsImage_ = ImpactsImage(info.impact);
    // Commands count as editable even without the write flag, since their editor only runs them.
    const bool editable = (info.flags & TcFlagWrite) || info.type == TcAttrTypeCommand;
    if (!editable || TcAttrIsAvailable(camera_, selected_.constData()) != TcErrNone)
        return;
    std::unique_ptr<CValueView> editor =
        MakeEditor(camera_, selected_.constData(), info.type, this, container_);
    if (!editor) {
        ReportError(tr("Failed to create attribute edition field"), 0);
        return;
    }
    SetEditor(std::move(editor));
}

void CCtrlFrame::OnValueCommand(bool apply)
{
    if (!editor_)
        return;
    if (apply)
        Apply();
    else
        Reload();
}

void CCtrlFrame::Apply()
{
    // Held for the whole write: the live view may go while its stop runs.
    const QPointer<CChildFrame> live = impactsImage_ ? liveView_ : nullptr;
    if (live)
        SendMessage<LiveStopMessage>(live);
    // Copies: the live view's stop may let another selection in meanwhile.
    const QByteArray selected = selected_;
    const sTcAttrInfo info = selectedInfo_;
    const QPointer<CValueView> editor = editor_;
    const char* name = selected.constData();
    bool writeFailed = false;
    if (info.type == TcAttrTypeCommand) {
        const eTcError result = TcCommandRun(camera_, name);
        if (result != TcErrNone)
            ReportError(tr("Failed to run the command"), result);
        else
            RefreshImpacted(info);
    } else {
        // The editor may have been deleted while the live view was stopping; the null copy then
        // yields NoValue.
        const WriteOutcome outcome = editor ? WriteFromEditor(camera_, name, info.type, *editor)
                                            : WriteOutcome{WriteStep::NoValue, TcErrNone};
        if (outcome.step == WriteStep::NoValue) {
            ReportError(tr("Failed to get the new value"), 0);
        } else if (outcome.step == WriteStep::WriteFailed) {
            writeFailed = true;
            ReportError(tr("Failed to write value"), outcome.status);
        } else {
            // The current row is re-read separately because the impact list may be null or name
            // only other categories.
            if (QTreeWidgetItem* item = tree_->currentItem())
                RefreshSubtree(item, 0);
            RefreshImpacted(info);
        }
    }
    // Skipped after a failed write, whose error has already been shown, so the user does not get
    // two messages for it.
    if (!writeFailed && TcAttrIsValid(camera_, name) == TcErrOutOfRange)
        ReportWarning(tr("Some side effects have made this attribute invalid."));
    // No path above returns early, so a view that was stopped gets its start message even after a
    // failure, unless it has been destroyed meanwhile.
    if (live)
        SendMessage<LiveStartMessage>(live);
}

void CCtrlFrame::Reload()
{
    // Without the write flag there is no edited value to restore. OnValueCommand has already ruled
    // out a null editor_, which the call below dereferences.
    if (!(selectedInfo_.flags & TcFlagWrite))
        return;
    ReloadEditor(camera_, selected_.constData(), selectedInfo_.type, *editor_);
}

} // namespace orvisto
