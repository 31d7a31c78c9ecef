// Editor of a command: one large button with the command's name; pressing it
// is the only action (it counts as apply).
#pragma once

#include "ValueView.h"

class QPushButton;

namespace orvisto {

class CCmdValueView : public CValueView {
    Q_OBJECT

public:
    CCmdValueView(PValueObserver* observer, QWidget* parent);

    void SetLabel(const QString& name) override;
    QPushButton* Button() const { return button_; }

private:
    QPushButton* button_;
};

} // namespace orvisto
