/*
 * Builds a tool window whose content is one centred line saying the tool is unavailable. Create
 * runs the inherited Initialise first, so a false return leaves no label behind.
 */
#include "ToolPlaceholder.h"

#include <QLabel>

namespace orvisto {

CToolPlaceholder::CToolPlaceholder(CMainFrame* main, const QString& tool, int kind)
    : CChildFrame(main), tool_(tool), toolKind_(kind)
{
}

bool CToolPlaceholder::Create(const sTcCameraInfo* info)
{
    if (!Initialise(info, toolKind_))
        return false;
    auto* label = new QLabel(tr("The %1 is not available yet.").arg(tool_), this);
    label->setObjectName(QStringLiteral("notAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(16);
    setWidget(label);
    resize(320, 120);
    return true;
}

} // namespace orvisto
