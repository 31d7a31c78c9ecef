// Sole owner of a file descriptor (a socket, an eventfd, a timerfd): closes
// it when destroyed or replaced, so no path has to remember to. Move-only.
#pragma once

class cTcUniqueFd {
public:
    cTcUniqueFd() = default;
    // Takes descriptor; a negative one leaves it empty.
    explicit cTcUniqueFd(int descriptor) : fd(descriptor < 0 ? -1 : descriptor) {}
    ~cTcUniqueFd() { reset(); }

    cTcUniqueFd(cTcUniqueFd&& other) noexcept : fd(other.release()) {}
    cTcUniqueFd& operator=(cTcUniqueFd&& other) noexcept;
    cTcUniqueFd(const cTcUniqueFd&) = delete;
    cTcUniqueFd& operator=(const cTcUniqueFd&) = delete;

    // -1 when empty.
    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    // Hands the descriptor to the caller, who closes it; leaves this empty.
    int release();
    // Closes the current descriptor, if any, and takes newFd.
    void reset(int newFd = -1);

private:
    int fd = -1;
};
