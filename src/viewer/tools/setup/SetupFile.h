// A camera's setup as text: one "name = value" line per attribute that can
// be read, in the order the library lists them.
#pragma once

#include <QByteArray>
#include <QString>

#include <tessra.h>

namespace orvisto {

// The value as the setup file writes it; false for commands, for types
// without a text form and for a failing read.
bool SetupValue(hTcCamera handle, const char* name, QByteArray& value);

// Every line; false when the camera does not list its attributes.
bool SetupText(hTcCamera handle, QByteArray& text);

// Writes the setup to `path`. The file is written beside the target and
// renamed over it only once complete, so a failure leaves the old file.
// False when nothing was written.
bool WriteSetupFile(hTcCamera handle, const QString& path);

} // namespace orvisto
