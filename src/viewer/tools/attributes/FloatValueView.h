// Editor of a float attribute: one number box, read back on apply.
#pragma once

#include "ValueView.h"

class QLineEdit;

namespace orvisto {

class CFloatValueView : public CValueView {
    Q_OBJECT

public:
    CFloatValueView(PValueObserver* observer, QWidget* parent);

    void SetRange(float minimum, float maximum);
    // "%.3f".
    void SetValue(float value);
    // The leading number of the box, clamped to the range; the box is
    // rewritten with what was taken.
    float Get();

    QLineEdit* Box() const { return box_; }

private:
    QLineEdit* box_;
    float minimum_ = 0.0f;
    float maximum_ = 0.0f;
    float value_ = 0.0f;
};

} // namespace orvisto
