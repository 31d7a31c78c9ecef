/*
 * Offers an enumeration's names in a drop-down list and hands back the chosen one as text;
 * SetChoices must run before Select, because it empties the list.
 */
#include "EnumValueView.h"

#include <QComboBox>

namespace orvisto {

CEnumValueView::CEnumValueView(PValueObserver* observer, QWidget* parent)
    : CValueView(observer, parent), list_(new QComboBox(this))
{
    list_->setObjectName(ControlName("list", 1002));
    list_->setMinimumWidth(150);
    AddControl(list_, 1);
}

bool CEnumValueView::SetChoices(const QString& range)
{
    list_->clear();
    for (const QString& name : range.split(QLatin1Char(','))) {
        const int before = list_->count();
        list_->addItem(name);
        // A combo box that has reached its maxCount ignores addItem without an error, so the count
        // is what reveals it.
        if (list_->count() != before + 1)
            return false;
    }
    // The first item added to an empty combo box becomes current; undoing that makes Get fail
    // until something is selected.
    list_->setCurrentIndex(-1);
    return true;
}

bool CEnumValueView::Select(const QString& value)
{
    const int index = list_->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    list_->setCurrentIndex(index);
    return true;
}

bool CEnumValueView::Get(QString& value) const
{
    if (list_->currentIndex() < 0)
        return false;
    value = list_->currentText();
    return true;
}

} // namespace orvisto
