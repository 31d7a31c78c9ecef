// The attribute window's tree: "Attributes" and "Values" columns sharing the
// width 60 to 40 on every resize, the root item "/", and the selection of an
// attribute (an item without children) reported to an observer.
#pragma once

#include "ColumnTreeView.h"

namespace orvisto {

class PAttrTreeViewObserver {
public:
    virtual ~PAttrTreeViewObserver() = default;
    virtual void OnAttributeSelected(const QString& name) = 0;
};

class CAttrTreeView : public CColumnTreeView {
    Q_OBJECT

public:
    // observer: null for a tree that reports nothing.
    CAttrTreeView(PAttrTreeViewObserver* observer, QWidget* parent);

    QTreeWidgetItem* Root() const { return root_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();
    void OnCurrentChanged(QTreeWidgetItem* current);

    PAttrTreeViewObserver* observer_;
    QTreeWidgetItem* root_;
    int fittedWidth_ = -1;
};

} // namespace orvisto
