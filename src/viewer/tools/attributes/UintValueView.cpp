/*
 * Keeps a slider and a number box on the same unsigned value. A user's change to one arrives as
 * its signal and is passed to the other by WriteBox or MoveSlider; updating_ is held during each
 * programmed change, so the answering signal stops there instead of bouncing back. SetRange must
 * precede SetValue, as the slider's position depends on scale_.
 */
#include "UintValueView.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>

namespace orvisto {

CUintValueView::CUintValueView(PValueObserver* observer, QWidget* parent)
    : CValueView(observer, parent),
      slider_(new QSlider(Qt::Horizontal, this)),
      box_(new QLineEdit(this))
{
    slider_->setObjectName(ControlName("slider", 1005));
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setMinimumWidth(100);
    slider_->setRange(0, 0);
    box_->setObjectName(ControlName("edit", 1007));
    box_->setAlignment(Qt::AlignRight);
    box_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box_));
    AddControl(slider_, 1);
    AddControl(box_, 1);
    connect(slider_, &QSlider::valueChanged, this, &CUintValueView::OnSliderMoved);
    connect(box_, &QLineEdit::textChanged, this, &CUintValueView::OnBoxChanged);
}

void CUintValueView::SetRange(std::uint32_t minimum, std::uint32_t maximum)
{
    scale_ = SliderScale(minimum, maximum);
    updating_ = true;
    // A new range can push the slider to another position and emit valueChanged, which without the
    // flag would overwrite the box.
    slider_->setRange(0, scale_.Top());
    updating_ = false;
}

void CUintValueView::SetValue(std::uint32_t value)
{
    WriteBox(value);
    MoveSlider(value);
}

std::uint32_t CUintValueView::Get()
{
    bool saturated = false;
    const std::uint32_t typed = ParseUnsigned(box_->text(), &saturated);
    const std::uint32_t value = scale_.Clamp(typed);
    // The saturated flag matters when the maximum is 4294967295: typing 5000000000 saturates to
    // that number, clamping changes nothing, and the box still has to be corrected.
    if (value != typed || saturated)
        SetValue(value);
    return value;
}

void CUintValueView::OnSliderMoved(int position)
{
    if (!updating_)
        WriteBox(scale_.ValueAt(position));
}

void CUintValueView::OnBoxChanged(const QString& text)
{
    if (!updating_)
        MoveSlider(ParseUnsigned(text));
}

void CUintValueView::MoveSlider(std::uint32_t value)
{
    updating_ = true;
    slider_->setValue(scale_.PositionOf(value));
    updating_ = false;
}

void CUintValueView::WriteBox(std::uint32_t value)
{
    updating_ = true;
    box_->setText(UnsignedText(value));
    updating_ = false;
}

} // namespace orvisto
