/*
 * Records an interface's packets by running dumpcap as a child process, then reads the finished
 * file with tshark through a shell. The constructor starts the child and gives it time to listen;
 * stop() or the first query ends the capture, so packets sent after that are not recorded. Decode
 * options must be set before the query that needs them.
 */
#include "PacketCapture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessra::test {

namespace {

// Appends the command's output and returns its raw wait status, 0 meaning success, or -1 when no
// pipe could be made.
int run(const std::string& command, std::string& output)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    return ::pclose(pipe);
}

} // namespace

bool PacketCapture::available()
{
    std::string ignored;
    return run("command -v tshark && command -v dumpcap", ignored) == 0;
}

PacketCapture::PacketCapture(const std::string& interface)
{
    const char* folder = std::getenv("NETLAB_DIR");
    file_ = std::string(folder ? folder : "/tmp") + "/capture-" + std::to_string(::getpid()) +
            ".pcapng";
    dumpcap_ = ::fork();
    if (dumpcap_ == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp("dumpcap", "dumpcap", "-q", "-i", interface.c_str(), "-w", file_.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // dumpcap needs a moment before it sees packets.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

PacketCapture::~PacketCapture()
{
    stop();
    ::unlink(file_.c_str());
}

void PacketCapture::stop()
{
    // Covers a failed fork as well as a second call: kill(-1) would signal every process this one
    // may signal.
    if (dumpcap_ <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the last packets
    ::kill(dumpcap_, SIGINT);
    ::waitpid(dumpcap_, nullptr, 0);
    dumpcap_ = -1;
}

std::string PacketCapture::tshark(const std::string& filter)
{
    stop();
    std::string output;
    run("tshark -n -r " + file_ + decodeAs_ + " -Y '" + filter + "'", output);
    return output;
}

std::string PacketCapture::problems()
{
    return tshark("_ws.malformed || _ws.expert.severity >= error");
}

int PacketCapture::count(const std::string& filter)
{
    std::string lines = tshark(filter);
    int count = 0;
    // tshark prints one line for a matching packet, so the newlines are the count.
    for (char c : lines)
        count += c == '\n';
    return count;
}

} // namespace tessra::test
