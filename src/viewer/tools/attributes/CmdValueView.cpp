/*
 * Fills a value view with a single push button that shows the given name and calls Notify(true) on
 * each click; the inherited label and buttons are hidden.
 */
#include "CmdValueView.h"

#include <QPushButton>

namespace orvisto {

CCmdValueView::CCmdValueView(PValueObserver* observer, QWidget* parent)
    : CValueView(observer, parent), button_(new QPushButton(this))
{
    button_->setObjectName(ControlName("button", 1012));
    button_->setDefault(true);
    button_->setMinimumWidth(220);
    HideLabelAndButtons();
    AddControl(button_, 0);
    connect(button_, &QPushButton::clicked, this, [this] { Notify(true); });
}

void CCmdValueView::SetLabel(const QString& name)
{
    button_->setText(name);
}

} // namespace orvisto
