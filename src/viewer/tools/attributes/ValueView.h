// Base of the value editors in the attribute window's bottom strip: a label
// with the attribute's name and two small buttons, apply and reload, whose
// presses go to an observer. Nothing reaches the camera from here.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace orvisto {

class PValueObserver {
public:
    virtual ~PValueObserver() = default;
    // apply: the apply or command button; otherwise the reload button.
    virtual void OnValueCommand(bool apply) = 0;
};

class CValueView : public QWidget {
    Q_OBJECT

public:
    // Control ids, as object names "label1001", "button1003" ...
    static constexpr int kLabel = 1001;
    static constexpr int kApply = 1003;
    static constexpr int kReload = 1004;
    static QString ControlName(const char* kind, int id);

    CValueView(PValueObserver* observer, QWidget* parent);

    virtual void SetLabel(const QString& name);

protected:
    // The editor's own controls go between the label and the two buttons.
    void AddControl(QWidget* control, int stretch = 0);
    void HideLabelAndButtons();
    void Notify(bool apply);

private:
    PValueObserver* observer_;
    QHBoxLayout* row_;
    QLabel* label_;
    QToolButton* apply_;
    QToolButton* reload_;
    int controls_ = 0;
};

} // namespace orvisto
