/*
 * Shows a camera's identity in a fixed-size form of labelled, disabled edit boxes. One table
 * drives the layout, and each box is found again by an object name made from its control id.
 * Create registers the window through Initialise, builds the form and fills it once from the
 * camera record; later changes to the record are not followed.
 */
#include "InfoFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace orvisto {
namespace {

// The array position decides the row on screen, while the control id only names the box; 1002
// therefore stands above 1001.
struct InfoRow {
    const char* label;
    int control;
};

// Display order; the controls keep their ids.
constexpr InfoRow kRows[] = {
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Unique ID :"), 1000},
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Serial Number :"), 1002},
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Part Number :"), 1001},
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Part Version :"), 1003},
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Interface Type :"), 1004},
    {QT_TRANSLATE_NOOP("orvisto::CInfoView", "Interface ID :"), 1005},
};

QString ControlName(int control)
{
    // The constructor and Field must build the same name, for example "edit1004", or the lookup
    // finds nothing.
    return QStringLiteral("edit%1").arg(control);
}

} // namespace

CInfoView::CInfoView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("infoview"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const InfoRow& entry : kRows) {
        auto* label = new QLabel(tr(entry.label), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(ControlName(entry.control));
        edit->setAlignment(Qt::AlignRight);
        edit->setReadOnly(true);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    // The form shows its texts but takes neither focus nor input.
    setEnabled(false);
}

QLineEdit* CInfoView::Field(int controlId) const
{
    return findChild<QLineEdit*>(ControlName(controlId));
}

void CInfoView::Fill(const sTcCameraInfo& info)
{
    // Field's result is used unchecked, so each id in this method needs a row in kRows.
    Field(1000)->setText(CInfoFrame::UniqueIdText(info));
    Field(1002)->setText(FieldText(info.SerialString, sizeof info.SerialString));
    Field(1001)->setText(QString::number(info.PartNumber));
    Field(1003)->setText(CInfoFrame::PartVersionText(info));
    Field(1004)->setText(CInfoFrame::InterfaceTypeText(info));
    Field(1005)->setText(QString::number(info.InterfaceId));
    // setText leaves the cursor at the end, which would scroll a long text so that its beginning
    // is hidden.
    for (const InfoRow& entry : kRows)
        Field(entry.control)->setCursorPosition(0);
}

CInfoFrame::CInfoFrame(CMainFrame* main) : CChildFrame(main)
{
}

QString CInfoFrame::UniqueIdText(const sTcCameraInfo& info)
{
    return QString::number(info.UniqueId);
}

QString CInfoFrame::PartVersionText(const sTcCameraInfo& info)
{
    // One character, the way a C "%c" prints the stored code.
    return QString(QChar::fromLatin1(static_cast<char>(info.PartVersion & 0xFF)));
}

QString CInfoFrame::InterfaceTypeText(const sTcCameraInfo& info)
{
    // Any type other than Firewire is shown as Giga-Ethernet.
    return info.InterfaceType == TcInterfaceFirewire ? tr("Firewire") : tr("Giga-Ethernet");
}

bool CInfoFrame::Create(const sTcCameraInfo* info)
{
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Comes before Fill because it rejects a null record, which Fill's argument would dereference.
    if (!Initialise(info, kKindInformation))
        return false;
    view_ = new CInfoView(this);
    setWidget(view_);
    view_->Fill(*info);
    // Fixed size: no sizing border.
    setFixedSize(300, 230);
    return true;
}

} // namespace orvisto
