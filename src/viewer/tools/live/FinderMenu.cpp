// The live view's context menu: saving, forced grey, scaling and zoom.
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>

#include <cmath>

#include "FinderFrame.h"
#include "ImageView.h"

namespace orvisto {
namespace {

// The command number is stored twice: as data, which the menu's handler passes to OnCommand, and
// in the object name, by which findChild gets the action back when its check mark must change.
QAction* AddCommand(QMenu* menu, const QString& text, int command, bool checkable)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    action->setCheckable(checkable);
    return action;
}

// Zoom steps of 100% down to 10%.
double ZoomFactor(int command)
{
    // Command 2004 gives 1.0, 2009 gives 0.5 and 2013 gives 0.1; callers keep the command within
    // that range.
    return 1.0 - 0.1 * (command - kCommandZoomFirst);
}

} // namespace

void CFinderFrame::BuildMenu()
{
    menu_ = new QMenu(this);
    QMenu* save = menu_->addMenu(tr("Save to disk ..."));
    AddCommand(save, tr("as TIFF"), kCommandSaveTiff, false);
    AddCommand(save, tr("as BMP"), kCommandSaveBmp, false);
    AddCommand(menu_, tr("Force Mono"), kCommandForceMono, true);
    AddCommand(menu_, tr("Scale"), kCommandScale, true);
    menu_->addSeparator();
    zoomGroup_ = new QActionGroup(menu_);
    for (int command = kCommandZoomFirst; command <= kCommandZoomLast; ++command) {
        // Rounded, not cut off, as a factor such as 0.7 has no exact binary form and could come
        // out as 69.
        const int percent = static_cast<int>(std::lround(ZoomFactor(command) * 100));
        QAction* zoom = AddCommand(menu_, tr("%1%").arg(percent), command, true);
        zoomGroup_->addAction(zoom);
        zoom->setChecked(command == checkedZoom_);
    }
    // A menu also reports the actions of its submenus, so this one connection serves the two save
    // commands too.
    connect(menu_, &QMenu::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
}

void CFinderFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The title bar keeps the window's own menu.
    if (!menu_ || !widget() || !widget()->geometry().contains(event->pos())) {
        CChildFrame::contextMenuEvent(event);
        return;
    }
    if (view_) {
        // The marks are taken from the view each time the menu opens, so they show its real state
        // even if it was changed elsewhere. setChecked does not emit triggered, so no command
        // runs.
        menu_->findChild<QAction*>(QStringLiteral("command%1").arg(kCommandScale))
            ->setChecked(view_->Scale());
        menu_->findChild<QAction*>(QStringLiteral("command%1").arg(kCommandForceMono))
            ->setChecked(view_->ForceMono());
    }
    menu_->exec(event->globalPos());
}

void CFinderFrame::OnCommand(int command)
{
    switch (command) {
    case kCommandSaveTiff:
        RequestSave();
        break;
    case kCommandSaveBmp:
        SaveShownAsBmp();
        break;
    case kCommandForceMono:
        if (view_)
            view_->SetForceMono(!view_->ForceMono());
        break;
    case kCommandScale:
        if (view_)
            view_->SetScale(!view_->Scale());
        break;
    default:
        if (command >= kCommandZoomFirst && command <= kCommandZoomLast)
            Zoom(command);
        break;
    }
}

void CFinderFrame::Zoom(int command)
{
    checkedZoom_ = command;
    // Checking one action unchecks the previous one through the exclusive group, also when the
    // zoom did not come from the menu.
    if (QAction* zoom =
            menu_ ? menu_->findChild<QAction*>(QStringLiteral("command%1").arg(command)) : nullptr)
        zoom->setChecked(true);
    // A maximised window has its size set by the area, so it is restored before the new size is
    // applied.
    if (isMaximized())
        showNormal();
    const double factor = ZoomFactor(command);
    // Rounded up so that no part of a pixel is cut: a 641 wide image at 50% gives 320.5, hence
    // 321.
    FitClientSize(static_cast<int>(std::ceil(factor * width_)),
                  static_cast<int>(std::ceil(factor * height_)));
}

} // namespace orvisto
