// Where a camera's setup is exported to: the Save-as dialog, with the
// camera's serial text as the suggested name.
#pragma once

#include <QString>

#include <functional>

#include <tessra.h>

class QWidget;

namespace orvisto {

// Shows the dialog and returns the chosen path; tests replace it to answer
// without a modal loop. An empty path means cancelled.
using SetupPathPresenter = std::function<QString(QWidget* parent, const QString& suggested)>;

// The serial text without "/" (it would name a folder) and without leading
// dots (they would hide the file).
QString SuggestedSetupFileName(const sTcCameraInfo& info);

// Asks for the file to export the camera's setup to; empty when cancelled.
// Runs an event loop of its own: anything may happen to the camera meanwhile.
QString AskSetupExportPath(QWidget* parent, const sTcCameraInfo& info);

void SetSetupPathPresenter(SetupPathPresenter presenter);

} // namespace orvisto
