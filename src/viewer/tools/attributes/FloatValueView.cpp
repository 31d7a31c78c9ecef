/*
 * Shows a float with three decimals and, when read, clamps the typed number to the range and puts
 * the accepted text back in the box.
 */
#include "FloatValueView.h"

#include <QLineEdit>

#include "ValueText.h"

namespace orvisto {

CFloatValueView::CFloatValueView(PValueObserver* observer, QWidget* parent)
    : CValueView(observer, parent), box_(new QLineEdit(this))
{
    box_->setObjectName(ControlName("edit", 1008));
    box_->setAlignment(Qt::AlignRight);
    AddControl(box_, 1);
}

void CFloatValueView::SetRange(float minimum, float maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void CFloatValueView::SetValue(float value)
{
    value_ = value;
    box_->setText(FloatBoxText(value));
}

float CFloatValueView::Get()
{
    const FloatInput input = ParseFloatInput(box_->text());
    float value = input.value;
    if (value < minimum_ || value > maximum_) {
        // With a range of 0 to 10, typing 12.5 returns 10 and the box then reads 10.000.
        value = value < minimum_ ? minimum_ : maximum_;
        box_->setText(FloatBoxText(value));
    } else if (input.kept != box_->text()) {
        box_->setText(input.kept);
    }
    value_ = value;
    return value;
}

} // namespace orvisto
