// Editor of an enumeration: a drop-down list of the range's names. Choosing
// an entry does nothing until apply.
#pragma once

#include "ValueView.h"

class QComboBox;

namespace orvisto {

class CEnumValueView : public CValueView {
    Q_OBJECT

public:
    CEnumValueView(PValueObserver* observer, QWidget* parent);

    // The comma-separated names, in order; false when a name was refused.
    bool SetChoices(const QString& range);
    // Selects the entry equal to the text; false when there is none.
    bool Select(const QString& value);
    // The selected entry; false when nothing is selected.
    bool Get(QString& value) const;

    QComboBox* List() const { return list_; }

private:
    QComboBox* list_;
};

} // namespace orvisto
