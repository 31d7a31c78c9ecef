// Ctrl-C (SIGINT) and SIGTERM during a capture: the handler only sets a
// flag; the command's loop sees it, stops the capture, hands the frames
// back and closes the camera, so control is released at once instead of
// when the camera's heartbeat runs out.
#pragma once

namespace cli {

// Catches SIGINT and SIGTERM while it lives. A second signal is not caught:
// it ends the process the usual way, should the clean stop itself hang.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// Whether a signal came since the scope began (false outside a scope).
bool Interrupted();

// The exit code of a process ended by SIGINT, as shells report it.
constexpr int kInterruptedExit = 130;

} // namespace cli
