/*
 * Maps slash-separated paths onto branches of a tree widget, going down one level per name.
 * Attribute items carry a flag in their item data, so one that shares a category's name isn't
 * entered as a category.
 */
#include "CategoryPath.h"

#include <QStringList>
#include <QTreeWidgetItem>

namespace orvisto {
namespace {

constexpr int kAttributeRole = Qt::UserRole + 1;

QStringList Components(const QString& path)
{
    // The first character is dropped unchecked: "/Controls/Gain" gives Controls and Gain,
    // "Controls/Gain" would give "ontrols" and Gain.
    return path.mid(1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QTreeWidgetItem* ChildCategory(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!IsAttribute(child) && child->text(0) == name)
            return child;
    }
    return nullptr;
}

} // namespace

QTreeWidgetItem* FindOrCreateCategory(QTreeWidgetItem* root, const QString& path)
{
    QTreeWidgetItem* item = root;
    for (const QString& name : Components(path)) {
        QTreeWidgetItem* child = ChildCategory(item, name);
        item = child ? child : new QTreeWidgetItem(item, QStringList{name});
    }
    return item;
}

QTreeWidgetItem* LookupCategory(QTreeWidgetItem* root, const QString& path)
{
    QTreeWidgetItem* item = root;
    for (const QString& name : Components(path)) {
        // If Controls holds Auto but no Gain, "/Controls/Gain/Auto" stays at Controls for Gain and
        // then ends at Auto.
        if (QTreeWidgetItem* child = ChildCategory(item, name))
            item = child;
    }
    return item;
}

void MarkAttribute(QTreeWidgetItem* item)
{
    item->setData(0, kAttributeRole, true);
}

bool IsAttribute(const QTreeWidgetItem* item)
{
    return item->data(0, kAttributeRole).toBool();
}

} // namespace orvisto
