#include "ToolPlaceholder.h"

#include <QLabel>

namespace orvisto {

CToolPlaceholder::CToolPlaceholder(CMainFrame* main, const char* tool) : CChildFrame(main), tool_(tool) {}

bool CToolPlaceholder::Create(const sTcCameraInfo* info, int kind)
{
    if (!Initialise(info, kind))
        return false;
    auto* label = new QLabel(QStringLiteral("The %1 is not available yet.").arg(QLatin1String(tool_)));
    label->setObjectName(QStringLiteral("notAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(16);
    setWidget(label);
    resize(320, 120);
    return true;
}

} // namespace orvisto
