/*
 * Lays out one editor row and funnels both button presses into a single observer call. The
 * constructor places the label and the two buttons; derived editors then slot their own widgets
 * between them through AddControl, which relies on a running count to find the place. A press
 * travels from the button through Notify to the observer, with a flag telling apply from reload.
 */
#include "ValueView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace orvisto {
namespace {

// The two 8-by-8 pictures: a green check mark and red circling arrows.
QPixmap ApplyPicture()
{
    QPixmap picture(8, 8);
    // A new pixmap starts with undefined contents, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0, 150, 0), 1.6));
    painter.drawPolyline(QPolygonF({{0.5, 4.0}, {3.0, 6.5}, {7.5, 1.0}}));
    return picture;
}

QPixmap ReloadPicture()
{
    QPixmap picture(8, 8);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 0, 0), 1.2));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
    // at 60 degrees and runs for 270, leaving a quarter open on the right beside the arrow head.
    painter.drawArc(QRectF(1, 1, 6, 6), 60 * 16, 270 * 16);
    painter.setBrush(QColor(200, 0, 0));
    painter.drawPolygon(QPolygonF({{5.0, 0.0}, {8.0, 2.0}, {5.0, 3.5}}));
    return picture;
}

QToolButton* SmallButton(QWidget* parent, const QPixmap& picture, int id)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(CValueView::ControlName("button", id));
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(8, 8));
    button->setFixedSize(20, 20);
    return button;
}

} // namespace

QString CValueView::ControlName(const char* kind, int id)
{
    return QLatin1String(kind) + QString::number(id);
}

CValueView::CValueView(PValueObserver* observer, QWidget* parent)
    : QWidget(parent), observer_(observer)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(6, 2, 6, 2);
    label_ = new QLabel(this);
    label_->setObjectName(ControlName("label", kLabel));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setMinimumWidth(110);
    apply_ = SmallButton(this, ApplyPicture(), kApply);
    apply_->setToolTip(tr("Apply"));
    reload_ = SmallButton(this, ReloadPicture(), kReload);
    reload_->setToolTip(tr("Reload"));
    row_->addWidget(label_);
    row_->addWidget(apply_);
    row_->addWidget(reload_);
    // The view is the context object, so the connection ends with it and the captured pointer
    // cannot outlive it.
    connect(apply_, &QToolButton::clicked, this, [this] { Notify(true); });
    connect(reload_, &QToolButton::clicked, this, [this] { Notify(false); });
}

void CValueView::SetLabel(const QString& name)
{
    label_->setText(name);
}

// Controls appear in the order they are added: the label has index 0, so the first goes in at 1
// and the second at 2, each pushing the buttons along.
void CValueView::AddControl(QWidget* control, int stretch)
{
    // After the label and the controls already added, before the buttons.
    row_->insertWidget(1 + controls_, control, stretch);
    ++controls_;
}

void CValueView::HideLabelAndButtons()
{
    // Hidden widgets keep their index in the layout, so AddControl works the same before and after
    // this call.
    label_->hide();
    apply_->hide();
    reload_->hide();
}

void CValueView::Notify(bool apply)
{
    // The observer may be null. It is not owned and must stay alive as long as a button can be
    // pressed.
    if (observer_)
        observer_->OnValueCommand(apply);
}

} // namespace orvisto
