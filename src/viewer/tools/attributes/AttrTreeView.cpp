#include "AttrTreeView.h"

#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>

namespace orvisto {

CAttrTreeView::CAttrTreeView(PAttrTreeViewObserver* observer, QWidget* parent)
    : CColumnTreeView(parent), observer_(observer)
{
    setObjectName(QStringLiteral("tree"));
    SetColumns({tr("Attributes"), tr("Values")});
    root_ = new QTreeWidgetItem(this, QStringList{QStringLiteral("/")});
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
}

void CAttrTreeView::resizeEvent(QResizeEvent* event)
{
    CColumnTreeView::resizeEvent(event);
    // This also runs when only the viewport changes (a scroll bar comes or
    // goes); refitting then would undo a column the user widened.
    if (width() != fittedWidth_)
        FitColumns();
}

void CAttrTreeView::FitColumns()
{
    // Room for the vertical scroll bar is kept whether it shows or not.
    fittedWidth_ = width();
    const int room = std::max(0, width() - 2 * frameWidth() - 15);
    const int names = room * 6 / 10;
    header()->resizeSection(0, names);
    header()->resizeSection(1, room - names);
}

void CAttrTreeView::OnCurrentChanged(QTreeWidgetItem* current)
{
    if (current && current->childCount() == 0 && observer_)
        observer_->OnAttributeSelected(current->text(0));
}

} // namespace orvisto
