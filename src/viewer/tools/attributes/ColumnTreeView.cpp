/*
 * Draws grid lines in a multi-column tree and limits which clicks may select. The constructor
 * fixes the look and installs the delegate that paints the lines; the press and double-click
 * handlers both ask SelectsItem before handing a left click to QTreeWidget. A refused click never
 * reaches the base class, so selection, current item and expansion stay as they were.
 */
#include "ColumnTreeView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace orvisto {
namespace {

constexpr int kScrollStep = 15;
// A click on the name counts up to this far past its text.
constexpr int kNameSlack = 6;

// The default painting, then a line at the column's right edge and one
// along the row's bottom.
class CColumnLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        // QRect's right and bottom edges are the last pixels inside the cell (x 100 and width 80
        // give 179), so neither line spills into a neighbour.
        const QRect& cell = option.rect;
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->restore();
    }
};

} // namespace

CColumnTreeView::CColumnTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new CColumnLines(this));
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideRight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    QHeaderView* top = header();
    // A stretched last section would follow the view's width instead of keeping the one the user
    // drags it to.
    top->setStretchLastSection(false);
    top->setSectionsMovable(false);
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setDefaultAlignment(Qt::AlignCenter);
}

void CColumnTreeView::SetColumns(const QStringList& titles)
{
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
}

void CColumnTreeView::SetItemText(QTreeWidgetItem* item, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (int column = 0; column < parts.size(); ++column)
        item->setText(column, parts[column]);
}

bool CColumnTreeView::SelectsItem(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return true; // not on an item: the tree decides
    const QRect name = visualRect(index.siblingAtColumn(0));
    if (point.x() < name.left())
        return true; // the expand button and the indent
    // Tested before the text width: an elided name's full text can reach past its column and would
    // otherwise claim clicks on the next one.
    if (index.column() != 0)
        return false;
    // With the name at x 40 and 50 pixels of text, clicks up to x 96 select (40 + 50 + 6).
    const int textWidth = fontMetrics().horizontalAdvance(index.data().toString());
    return point.x() <= name.left() + textWidth + kNameSlack;
}

void CColumnTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !SelectsItem(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CColumnTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent, so the same
    // test is needed again.
    if (event->button() == Qt::LeftButton && !SelectsItem(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

} // namespace orvisto
