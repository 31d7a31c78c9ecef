/*
 * Edits a string attribute in one right-aligned line box, with no length or content check of its
 * own in either direction.
 */
#include "StringValueView.h"

#include <QLineEdit>

namespace orvisto {

CStringValueView::CStringValueView(PValueObserver* observer, QWidget* parent)
    : CValueView(observer, parent), box_(new QLineEdit(this))
{
    box_->setObjectName(ControlName("edit", 1016));
    box_->setAlignment(Qt::AlignRight);
    AddControl(box_, 1);
}

void CStringValueView::SetValue(const QString& text)
{
    box_->setText(text);
}

QString CStringValueView::Get() const
{
    return box_->text();
}

} // namespace orvisto
