/*
 * AskSavePath gets a path from the installed asker or, without one, from a modal save dialog.
 */
#include "SavePath.h"

#include <QFileDialog>

#include <utility>

namespace orvisto {
namespace {

SavePathAsker& Asker()
{
    // Created on first use, so SetSavePathAsker works regardless of the initialisation order of
    // other statics.
    static SavePathAsker asker;
    return asker;
}

} // namespace

QString AskSavePath(QWidget* parent, const QString& suffix, const QString& filter)
{
    if (Asker())
        return Asker()(parent, suffix, filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void SetSavePathAsker(SavePathAsker asker)
{
    Asker() = std::move(asker);
}

} // namespace orvisto
