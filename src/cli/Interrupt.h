// Ctrl-C (SIGINT) and SIGTERM during a capture: the handler only sets a
// flag; the command's loop sees it, stops the capture, hands the frames
// back and closes the camera, so control is released at once instead of
// when the camera's heartbeat runs out. A reader that goes away
// (tessra events 1 | head) raises SIGPIPE, which ends the capture the same
// way rather than killing the process with the camera still held.
#pragma once

namespace cli {

// Catches SIGINT, SIGTERM and SIGPIPE while it lives. A second SIGINT or
// SIGTERM is not caught: it ends the process the usual way, should the clean
// stop itself hang. SIGPIPE stays caught: every later write to the closed
// pipe raises it again and fails harmlessly.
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
