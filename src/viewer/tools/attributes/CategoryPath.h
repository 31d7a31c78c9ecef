// Category paths ("/Controls/Gain/Auto") as branches of the attribute tree.
// The path's first character is a separator; components run up to the next
// "/"; empty components are skipped. Attribute items (marked with
// MarkAttribute) never count as categories.
#pragma once

#include <QString>

class QTreeWidgetItem;

namespace orvisto {

// The category item of the path under root, appending what is missing.
QTreeWidgetItem* FindOrCreateCategory(QTreeWidgetItem* root, const QString& path);
// The deepest item of the path that exists (a missing component is skipped
// and the search goes on below the last one found); at least root.
QTreeWidgetItem* LookupCategory(QTreeWidgetItem* root, const QString& path);

void MarkAttribute(QTreeWidgetItem* item);
bool IsAttribute(const QTreeWidgetItem* item);

} // namespace orvisto
