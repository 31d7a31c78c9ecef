/*
 * Replaces the handling of three signals while a scope lives and restores it afterwards. The
 * handler and Interrupted share one atomic flag. The earlier handling is kept in one static
 * record, so scopes must not nest: an inner one would overwrite what the outer one restores.
 */
#include "Interrupt.h"

#include <atomic>
#include <csignal>

namespace cli {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

struct sSaved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
    struct sigaction brokenPipe {};
};
sSaved saved;

extern "C" void OnSignal(int)
{
    interrupted.store(true);
}

} // namespace

InterruptScope::InterruptScope()
{
    // Cleared before the handlers are installed, so a signal that comes right after them is not
    // lost.
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND; // the second one is not caught
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved.interrupt);
    sigaction(SIGTERM, &action, &saved.terminate);
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, &saved.brokenPipe);
}

InterruptScope::~InterruptScope()
{
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
    sigaction(SIGPIPE, &saved.brokenPipe, nullptr);
}

bool Interrupted()
{
    return interrupted.load();
}

} // namespace cli
