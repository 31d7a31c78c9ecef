// The event log's form: the list of event lines and the Clear, Pause and
// Auto-scroll controls. The frame (CEventsFrame) decides what they do.
#pragma once

#include <QWidget>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace orvisto {

class CEventsView : public QWidget {
    Q_OBJECT

public:
    explicit CEventsView(QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* PauseButton() const { return pause_; }
    QCheckBox* AutoScrollBox() const { return autoScroll_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The largest fixed font, down to a readable floor, in which a whole
    // line fits the list without scrolling sideways.
    void FitFont();

    QListWidget* list_;
    QPushButton* clear_;
    QPushButton* pause_;
    QCheckBox* autoScroll_;
};

} // namespace orvisto
