// Between the camera and a value editor: which editor an attribute gets,
// filling it from the camera, and writing its value back.
#pragma once

#include <memory>

#include <tessra.h>

#include "ValueView.h"

namespace orvisto {

// The editor of the type, filled with the attribute's range and value; null
// for a type without editor or when a read or a fill step fails.
std::unique_ptr<CValueView> MakeEditor(hTcCamera camera, const char* name, eTcAttrType type,
                                       PValueObserver* observer, QWidget* parent);

// Reads range and value again into the editor; a failure leaves it as it was.
void ReloadEditor(hTcCamera camera, const char* name, eTcAttrType type, CValueView& editor);

// The outcome of writing the editor's value.
enum class WriteStep { Written, NoValue, WriteFailed };
struct WriteOutcome {
    WriteStep step = WriteStep::Written;
    eTcError status = TcErrNone;
};
// Reads the editor (string, enumeration, unsigned, float) and writes its
// value with the type's setter.
WriteOutcome WriteFromEditor(hTcCamera camera, const char* name, eTcAttrType type,
                             CValueView& editor);

} // namespace orvisto
