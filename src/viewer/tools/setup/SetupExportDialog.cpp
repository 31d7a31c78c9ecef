/*
 * AskSetupExportPath cleans the camera's serial text into a file name and passes it to the
 * installed presenter or, without one, to a modal save dialog.
 */
#include "SetupExportDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>

#include <utility>

#include "ChildFrame.h"

namespace orvisto {
namespace {

SetupPathPresenter& Presenter()
{
    // Created on first use; an empty presenter selects the dialog.
    static SetupPathPresenter presenter;
    return presenter;
}

QString ShowSaveAsDialog(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(
        parent, QCoreApplication::translate("orvisto::CMainFrame", "Exporting camera setup ..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QCoreApplication::translate("orvisto::CMainFrame", "TEXT Files (*.txt)"));
    dialog.selectFile(suggested);
    // The action runs under the wait cursor; the dialog wants the ordinary one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Pops the arrow pushed above, which brings the caller's cursor back whatever the dialog
    // returned.
    QApplication::restoreOverrideCursor();
    const QStringList chosen = dialog.selectedFiles();
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

} // namespace

QString SuggestedSetupFileName(const sTcCameraInfo& info)
{
    QString name = FieldText(info.SerialString, sizeof info.SerialString);
    // Slashes go first, since removing one can expose a leading dot: "/.cam" becomes ".cam" and
    // then "cam". A text of dots alone ends up empty.
    name.remove(QLatin1Char('/'));
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == QLatin1Char('.'))
        ++dots;
    return name.mid(dots);
}

QString AskSetupExportPath(QWidget* parent, const sTcCameraInfo& info)
{
    const QString suggested = SuggestedSetupFileName(info);
    return Presenter() ? Presenter()(parent, suggested) : ShowSaveAsDialog(parent, suggested);
}

void SetSetupPathPresenter(SetupPathPresenter presenter)
{
    Presenter() = std::move(presenter);
}

} // namespace orvisto
