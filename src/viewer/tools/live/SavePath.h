// Where the user wants a file saved: the save-as dialog, or what a test
// hands in instead.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvisto {

// Returns the chosen path, empty when the user cancelled. `suffix` is the
// default extension ("tif"), `filter` the file-type filter.
using SavePathAsker =
    std::function<QString(QWidget* parent, const QString& suffix, const QString& filter)>;

QString AskSavePath(QWidget* parent, const QString& suffix, const QString& filter);
// An empty asker restores the dialog.
void SetSavePathAsker(SavePathAsker asker);

} // namespace orvisto
