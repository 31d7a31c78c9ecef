// Editor of an unsigned attribute: a slider and a digits-only number box that
// follow each other; the box is what apply reads.
#pragma once

#include <cstdint>

#include "ValueText.h"
#include "ValueView.h"

class QLineEdit;
class QSlider;

namespace orvisto {

class CUintValueView : public CValueView {
    Q_OBJECT

public:
    CUintValueView(PValueObserver* observer, QWidget* parent);

    void SetRange(std::uint32_t minimum, std::uint32_t maximum);
    void SetValue(std::uint32_t value);
    // The box's number (saturated), clamped to the range; a saturated or
    // clamped value is written back to the box and the slider.
    std::uint32_t Get();

    QSlider* Slider() const { return slider_; }
    QLineEdit* Box() const { return box_; }

private:
    void OnSliderMoved(int position);
    void OnBoxChanged(const QString& text);
    void MoveSlider(std::uint32_t value);
    void WriteBox(std::uint32_t value);

    QSlider* slider_;
    QLineEdit* box_;
    SliderScale scale_;
    // Set while the program itself moves the slider or writes the box, so
    // their change signals do not react.
    bool updating_ = false;
};

} // namespace orvisto
