// Stands in for a tool window whose tool is not built yet: it has the tool's
// kind and title and holds the camera open exactly as the tool will.
#pragma once

#include <QString>

#include "ChildFrame.h"

namespace orvisto {

class CToolPlaceholder : public CChildFrame {
    Q_OBJECT

public:
    // `tool` names the missing tool in the window's one line of text.
    CToolPlaceholder(CMainFrame* main, const QString& tool, int kind);
    bool Create(const sTcCameraInfo* info) override;

private:
    QString tool_;
    int toolKind_;
};

} // namespace orvisto
