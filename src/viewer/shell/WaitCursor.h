// The wait cursor for as long as the object lives: a camera action or a
// write that talks to the camera.
#pragma once

#include <QApplication>

namespace orvisto {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace orvisto
