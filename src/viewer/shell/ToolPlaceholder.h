// Stands in for a tool window whose tool is not built yet: it has the tool's
// kind and title and holds the camera open exactly as the tool will.
#pragma once

#include "ChildFrame.h"

namespace orvisto {

class CToolPlaceholder : public CChildFrame {
    Q_OBJECT

public:
    CToolPlaceholder(CMainFrame* main, const char* tool);
    bool Create(const sTcCameraInfo* info, int kind);

private:
    const char* tool_;
};

} // namespace orvisto
