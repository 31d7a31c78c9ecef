/*
 * Tests reach the lab in two ways: adding, removing, stopping and starting cameras goes through
 * the netlab script in a shell, while commands to a running camera go straight to its simulator's
 * Unix socket. The list of added cameras ties them together: adding fills it from the script's
 * output, control looks up the socket path in it, and the destructor deletes what is left. All of
 * this expects the process to be in a lab already, which runInside arranges by replacing the
 * process with the script.
 */
#include "NetLab.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#ifndef TESSRA_NETLAB_SCRIPT
#error "TESSRA_NETLAB_SCRIPT must name scripts/netlab"
#endif

namespace tessra::test {

namespace {
// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so it
// closes them, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string selfPath()
{
    char path[4096];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = 0;
    return path;
}
} // namespace

bool NetLab::inside()
{
    return std::getenv("NETLAB_DIR") != nullptr;
}

// A successful execv does not return: the script takes over this process and its exit status
// becomes the program's. Reaching the end therefore means that the script could not be started,
// and 127 is the shell's usual status for that.
int NetLab::runInside(int argc, char** argv)
{
    if (inside())
        return -1;
    const std::string self = selfPath();
    const std::string binDir = self.substr(0, self.rfind('/'));
    std::vector<std::string> args = {
        TESSRA_NETLAB_SCRIPT, "run", "--cameras", "0", "--bin", binDir};
    // A test may ask for a host with two adapters on the segment.
    if (const char* adapters = std::getenv("NETLAB_HOST_ADAPTERS")) {
        args.emplace_back("--host-adapters");
        args.emplace_back(adapters);
    }
    args.emplace_back("--");
    args.emplace_back(self);
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // These pointers lead into the strings of args, so args must not change from here on; execv
    // needs the closing null.
    std::vector<char*> raw;
    for (auto& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    std::perror("netlab");
    return 127;
}

NetLab::~NetLab()
{
    // Newest first. Cameras taken out by removeCamera have left the list and are not deleted
    // twice.
    for (auto it = cameras_.rbegin(); it != cameras_.rend(); ++it)
        script({"camera", "del", it->name});
}

// Needs at least two arguments, since the failure message names both. Error output is merged into
// the result, so the exception carries the script's own explanation.
std::string NetLab::script(const std::vector<std::string>& args)
{
    std::string command = quote(TESSRA_NETLAB_SCRIPT);
    for (const auto& a : args) {
        command += ' ';
        command += quote(a);
    }
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run netlab");
    std::string output;
    char buffer[512];
    // Read to the end before pclose, or a script with much output could block or die on the pipe.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = ::pclose(pipe);
    if (status != 0)
        throw std::runtime_error("netlab " + args[0] + " " + args[1] + " failed: " + output);
    return output;
}

SimCamera NetLab::addCamera(const std::string& name, const std::string& profile,
                            const std::string& ip, const std::vector<std::string>& faults)
{
    std::vector<std::string> args = {"camera", "add", name, "--profile", profile};
    if (!ip.empty()) {
        args.emplace_back("--ip");
        args.push_back(ip);
    }
    for (const auto& f : faults) {
        args.emplace_back("--fault");
        args.push_back(f);
    }
    std::istringstream out(script(args));
    SimCamera camera;
    // The script prints name, hardware address, IP address and socket path, separated by white
    // space. If it fails it throws before this point and the list stays as it was.
    out >> camera.name >> camera.mac >> camera.ip >> camera.control;
    cameras_.push_back(camera);
    return camera;
}

void NetLab::removeCamera(const std::string& name)
{
    // The script goes first: if it throws, the camera stays listed and the destructor tries again.
    script({"camera", "del", name});
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(),
                                  [&](const SimCamera& c) { return c.name == name; }),
                   cameras_.end());
}

// The camera stays in the list while stopped, so the destructor still deletes it.
void NetLab::stopCamera(const std::string& name)
{
    script({"camera", "stop", name});
}

void NetLab::startCamera(const std::string& name, const std::string& profile)
{
    if (profile.empty())
        script({"camera", "start", name});
    else
        script({"camera", "start", name, "--profile", profile});
}

// Opens a new connection for each command. Local failures come back as "error ..." text like the
// camera's own refusals; a failed write or read gives an empty string.
std::string NetLab::control(const std::string& name, const std::string& command)
{
    auto it = std::find_if(cameras_.begin(), cameras_.end(),
                           [&](const SimCamera& c) { return c.name == name; });
    if (it == cameras_.end())
        return "error no such camera";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copying one byte less than the array into a zeroed struct keeps the path terminated.
    std::strncpy(a.sun_path, it->control.c_str(), sizeof a.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return "error cannot connect";
    }
    const std::string line = command + "\n";
    std::string answer;
    if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            answer.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

std::optional<std::uint64_t> NetLab::statusCount(const std::string& name, const std::string& key)
{
    const std::string status = control(name, "status");
    // The leading space and the equals sign make the key match whole: in "ok commands=12
    // resent=3", "resent" gives 3 while "sent" finds nothing. An "error ..." answer has no such
    // field and gives nullopt.
    const std::string field = " " + key + "=";
    const size_t at = status.find(field);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(status.c_str() + at + field.size(), nullptr, 10);
}

std::uint64_t NetLab::sharedLinkDropped()
{
    // Parsing stops at the first character that is not a digit, here the line end; a failing
    // script throws instead.
    return std::strtoull(script({"link", "dropped"}).c_str(), nullptr, 10);
}

} // namespace tessra::test
