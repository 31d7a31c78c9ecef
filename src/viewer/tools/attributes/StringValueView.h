// Editor of a string attribute: one text box. Typing does nothing until apply.
#pragma once

#include "ValueView.h"

class QLineEdit;

namespace orvisto {

class CStringValueView : public CValueView {
    Q_OBJECT

public:
    CStringValueView(PValueObserver* observer, QWidget* parent);

    void SetValue(const QString& text);
    QString Get() const;

    QLineEdit* Box() const { return box_; }

private:
    QLineEdit* box_;
};

} // namespace orvisto
