// A tree whose items carry further columns under a resizable header. Header
// and tree scroll sideways together (15 pixels a step); texts that do not fit
// their column end in an ellipsis; thin lines mark the columns and rows.
// Only a click on an item's first-column text selects it: a click on its
// other columns only gives the tree the focus.
#pragma once

#include <QTreeWidget>

namespace orvisto {

class CColumnTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit CColumnTreeView(QWidget* parent = nullptr);

    // The columns' titles, centred.
    void SetColumns(const QStringList& titles);
    // Columns from tab-separated text: "name\tvalue".
    static void SetItemText(QTreeWidgetItem* item, const QString& text);
    // Whether a left click at the point (viewport coordinates) may select.
    bool SelectsItem(const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace orvisto
