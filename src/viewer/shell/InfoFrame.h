// The information window: a camera's identity as the library described it,
// read-only. It never opens the camera.
#pragma once

#include <QWidget>

#include "ChildFrame.h"

class QLineEdit;

namespace orvisto {

class CInfoView : public QWidget {
    Q_OBJECT

public:
    explicit CInfoView(QWidget* parent = nullptr);
    void Fill(const sTcCameraInfo& info);
    // The edit box with this control id (1000 to 1005); null otherwise.
    QLineEdit* Field(int controlId) const;
};

class CInfoFrame : public CChildFrame {
    Q_OBJECT

public:
    explicit CInfoFrame(CMainFrame* main);
    bool Create(const sTcCameraInfo* info) override;
    CInfoView* View() const { return view_; }

    // The texts the six boxes show, in control order 1000 to 1005.
    static QString UniqueIdText(const sTcCameraInfo& info);
    static QString PartVersionText(const sTcCameraInfo& info);
    static QString InterfaceTypeText(const sTcCameraInfo& info);

private:
    CInfoView* view_ = nullptr;
};

} // namespace orvisto
