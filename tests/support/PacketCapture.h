// Captures a lab's traffic with dumpcap and checks it with tshark's GVCP
// and GVSP dissectors. Available only where tshark is installed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessra::test {

class PacketCapture {
public:
    static bool available();

    // Starts capturing on the interface into the lab's folder.
    explicit PacketCapture(const std::string& interface = "lab0");
    ~PacketCapture();

    // Stops the capture (idempotent).
    void stop();
    // Extra UDP ports to decode as GVCP (message channels) or GVSP (streams).
    void decodeGvcpOn(unsigned port)
    {
        decodeAs_ += " -d udp.port==" + std::to_string(port) + ",gvcp";
    }
    void decodeGvspOn(unsigned port)
    {
        decodeAs_ += " -d udp.port==" + std::to_string(port) + ",gvsp";
    }
    // The lines tshark prints for packets it finds malformed or in error.
    std::string problems();
    // How many packets match a display filter.
    int count(const std::string& filter);

private:
    std::string tshark(const std::string& filter);

    std::string file_;
    std::string decodeAs_;
    pid_t dumpcap_ = -1;
};

} // namespace tessra::test
