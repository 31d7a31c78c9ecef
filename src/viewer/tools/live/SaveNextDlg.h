// "Save next frame ...": arms the live view of the current camera to save
// its next good frame, and shows when that frame has been taken.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace orvisto {

class CFinderFrame;

class CSaveNextDlg : public QDialog {
    Q_OBJECT

public:
    // The camera's live view, or null.
    using LiveViewOf = std::function<CFinderFrame*(std::uint32_t uniqueId)>;
    using CurrentCamera = std::function<std::uint32_t()>;
    // Shown when the current camera has no live view.
    using NoLiveView = std::function<void()>;

    CSaveNextDlg(QWidget* parent, LiveViewOf liveView, CurrentCamera current, NoLiveView noLive);

    // The "Save frame" button.
    void OnSave();
    QString Text() const;
    QString ButtonText() const;
    bool IsWaiting() const;

private:
    void OnTick();
    void Reset();

    LiveViewOf liveView_;
    CurrentCamera current_;
    NoLiveView noLive_;
    std::uint32_t armed_ = 0; // the camera whose live view was armed
    QLabel* text_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace orvisto
