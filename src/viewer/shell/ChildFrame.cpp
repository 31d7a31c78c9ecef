#include "ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include <algorithm>
#include <array>
#include <cstring>

#include "MainFrame.h"

namespace orvisto {
namespace {

constexpr std::array<const char*, 6> kSuffixes = {
    "- Controls", "- Controls (RO)", "- View", "- Information", "- Histogram", "- Events",
};

} // namespace

QString FieldText(const char* field, std::size_t size)
{
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

CChildFrame::CChildFrame(CMainFrame* main) : main_(main)
{
    setObjectName(QStringLiteral("child"));
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CChildFrame::OnStateChanged);
}

CChildFrame::~CChildFrame() = default;

QString CChildFrame::Title(const sTcCameraInfo& info, int kind)
{
    const char* suffix = kind >= 0 && static_cast<std::size_t>(kind) < kSuffixes.size()
                             ? kSuffixes[static_cast<std::size_t>(kind)]
                             : "";
    return FieldText(info.SerialString, sizeof info.SerialString) + QStringLiteral(" (") +
           FieldText(info.DisplayName, sizeof info.DisplayName) + QStringLiteral(") ") +
           QString::fromLatin1(suffix);
}

bool CChildFrame::Initialise(const sTcCameraInfo* info, int kind)
{
    if (!info || !main_)
        return false;
    info_ = info;
    kind_ = kind;
    setAttribute(Qt::WA_DeleteOnClose, false);
    main_->MdiArea()->addSubWindow(this);
    setWindowTitle(Title(*info, kind));
    return true;
}

void CChildFrame::Show(const QIcon& icon)
{
    setWindowIcon(icon);
    show();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    update();
}

void CChildFrame::FitClientSize(int width, int height)
{
    QMdiArea* area = mdiArea();
    QWidget* client = widget();
    if (!area || !client)
        return;
    const QSize border = size() - client->size();
    const QSize room = area->viewport()->size() - border - QSize(25, 25);
    resize(std::min(width, room.width()) + border.width(), std::min(height, room.height()) + border.height());
}

void CChildFrame::RequestClose()
{
    if (!busy_) {
        DestroyNow();
        return;
    }
    StopActivity();
    closePending_ = true;
}

void CChildFrame::FinishPendingClose()
{
    if (closePending_)
        DestroyNow();
}

void CChildFrame::DestroyNow()
{
    if (destroying_)
        return;
    destroying_ = true;
    OnClosing();
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    // The object itself goes once control returns to the event loop: the
    // caller may be one of its own handlers.
    deleteLater();
}

void CChildFrame::OnClosing()
{
    SendMessage(main_, Msg::ChildEvent, kChildDestroyed, PointerParam(this));
}

void CChildFrame::ReportError(const char* text, std::uint32_t code)
{
    PostMessage(main_, Msg::ErrorReport, reinterpret_cast<WParam>(text), static_cast<LParam>(code));
}

void CChildFrame::ReportWarning(const char* text)
{
    PostMessage(main_, Msg::WarningReport, reinterpret_cast<WParam>(text), 0);
}

hTcCamera CChildFrame::QueryHandle()
{
    hTcCamera handle = nullptr;
    SendMessage(main_, Msg::CommandGetHandle, UniqueId(), PointerParam(&handle));
    return handle;
}

void CChildFrame::ForwardCommand(WParam code)
{
    std::uint32_t id = UniqueId();
    SendMessage(main_, Msg::CommandForwarding, code, PointerParam(&id));
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (destroying_) {
        event->accept();
        return;
    }
    // The close box goes the same way as every other close request.
    event->ignore();
    RequestClose();
}

void CChildFrame::OnStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    if (destroying_ || (before & Qt::WindowActive) || !(now & Qt::WindowActive))
        return;
    SendMessage(main_, Msg::ChildEvent, kChildActivated, static_cast<LParam>(UniqueId()));
    if (QWidget* client = widget())
        client->setFocus();
}

} // namespace orvisto
