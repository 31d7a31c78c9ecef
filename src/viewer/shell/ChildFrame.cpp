/*
 * Carries a camera's tool window through its life in the MDI area and handles its traffic with the
 * main window. Initialise has to succeed first, because the camera record it stores supplies the
 * title and the id sent with messages. Close requests, from the close box or from RequestClose,
 * end in DestroyNow, either at once or through FinishPendingClose when the window is busy. The
 * destroying_ flag makes that path run once and silences activation notices on the way out.
 */
#include "ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include <algorithm>
#include <array>
#include <cstring>

#include "MainFrame.h"
#include "Messages.h"

namespace orvisto {
namespace {

// Indexed by WindowKind, so the order must match the enum values 0 to 5. The texts are only marked
// here; Title translates them when it is called.
constexpr std::array<const char*, 6> kSuffixes = {
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- Controls"),
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- Controls (RO)"),
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- View"),
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- Information"),
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- Histogram"),
    QT_TRANSLATE_NOOP("orvisto::CChildFrame", "- Events"),
};

} // namespace

QString FieldText(const char* field, std::size_t size)
{
    // strnlen stops at the field's end, so a text that fills the whole field without a zero is
    // still read within bounds.
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

CChildFrame::CChildFrame(CMainFrame* main) : main_(main)
{
    setObjectName(QStringLiteral("child"));
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CChildFrame::OnStateChanged);
}

CChildFrame::~CChildFrame()
{
    // A window deleted inside the MDI area is deactivated by the base
    // class's destructor, when this part of it is already gone.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CChildFrame::OnStateChanged);
}

QString CChildFrame::Title(const sTcCameraInfo& info, int kind)
{
    // A kind outside 0 to 5 gives an empty suffix instead of an index past the table.
    const bool known = kind >= 0 && static_cast<std::size_t>(kind) < kSuffixes.size();
    const QString suffix = known ? tr(kSuffixes[static_cast<std::size_t>(kind)]) : QString();
    return FieldText(info.SerialString, sizeof info.SerialString) + QStringLiteral(" (") +
           FieldText(info.DisplayName, sizeof info.DisplayName) + QStringLiteral(") ") + suffix;
}

bool CChildFrame::Initialise(const sTcCameraInfo* info, int kind)
{
    if (!info || !main_)
        return false;
    info_ = info;
    kind_ = kind;
    // Deletion belongs to DestroyNow, so Qt must not also delete the window when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    main_->MdiArea()->addSubWindow(this);
    setWindowTitle(Title(*info, kind));
    return true;
}

void CChildFrame::Show(const QIcon& icon)
{
    setWindowIcon(icon);
    show();
    if (QMdiArea* area = mdiArea()) {
        // The area placed the window before it had its size: keep the
        // grown window inside the area where it fits.
        const QSize room = area->viewport()->size();
        // With room for 800 and a width of 300, x ends up between 0 and 500. A window wider than
        // the area would make the upper bound negative, which std::clamp does not allow below 0,
        // so the inner max pins it to 0.
        move(std::clamp(x(), 0, std::max(0, room.width() - width())),
             std::clamp(y(), 0, std::max(0, room.height() - height())));
        area->setActiveSubWindow(this);
    }
    update();
}

void CChildFrame::FitClientSize(int width, int height)
{
    QMdiArea* area = mdiArea();
    QWidget* client = widget();
    if (!area || !client)
        return;
    // Frame and title bar take this much beyond the client. In an 800 x 600 area with an 8 x 30
    // border, room is 767 x 545, so a request for 1024 x 480 gives a 767 x 480 client in a 775 x
    // 510 window.
    const QSize border = size() - client->size();
    const QSize room = area->viewport()->size() - border - QSize(25, 25);
    resize(std::min(width, room.width()) + border.width(),
           std::min(height, room.height()) + border.height());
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
    // Set before OnClosing and hide, since both can lead back into this object; a nested
    // DestroyNow or activation then returns early.
    destroying_ = true;
    // Called from here and not from the destructor, so that a derived class's override still runs
    // on a complete object.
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
    SendMessage<ChildEventMessage>(main_, {ChildChange::Destroyed, this, UniqueId()});
}

void CChildFrame::ReportError(const QString& text, std::uint32_t code)
{
    PostMessage<ErrorReportMessage>(main_, {text, code});
}

void CChildFrame::ReportWarning(const QString& text)
{
    PostMessage<WarningReportMessage>(main_, {text});
}

hTcCamera CChildFrame::QueryHandle()
{
    CommandGetHandleMessage query({UniqueId()});
    // Sent, not posted: the handle is read from the same query object on the next line.
    SendMessage(main_, query);
    return query.handle;
}

void CChildFrame::ForwardCommand(std::uint32_t code)
{
    SendMessage<CommandForwardingMessage>(main_, {code, UniqueId()});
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
    // Passes only the step from inactive to active; other state changes, such as maximising an
    // active window, are ignored.
    if (destroying_ || (before & Qt::WindowActive) || !(now & Qt::WindowActive))
        return;
    SendMessage<ChildEventMessage>(main_, {ChildChange::Activated, this, UniqueId()});
    if (QWidget* client = widget())
        client->setFocus();
}

} // namespace orvisto
