// C++ side of scripts/netlab: a test binary runs itself inside a private
// lab (host namespace, one Ethernet segment) and starts, stops, faults and
// reconfigures simulated cameras there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessra::test {

struct SimCamera {
    std::string name;
    std::string mac;     // "02:54:43:00:00:01"
    std::string ip;      // "192.168.77.11"
    std::string control; // control socket of its simulator
};

class NetLab {
public:
    // True when this process runs in a lab's host namespace.
    static bool inside();
    // Call first in main(): when not inside a lab, runs this program again
    // inside a fresh one and returns its exit status; returns -1 when already
    // inside (carry on with the tests).
    static int runInside(int argc, char** argv);
    // The host's first adapter address in the lab.
    static const char* hostAddress() { return "192.168.77.1"; }

    NetLab() = default;
    ~NetLab(); // removes every camera this object added
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // An empty `ip` picks the next address on the host's subnet; "A.B.C.D/LEN"
    // places the camera elsewhere (a foreign subnet, for example).
    SimCamera addCamera(const std::string& name, const std::string& profile = "mono",
                        const std::string& ip = {}, const std::vector<std::string>& faults = {});
    void removeCamera(const std::string& name);
    // Power off and on: the camera's namespace and address stay. A profile
    // starts it with another firmware (a loader comes back as a camera).
    void stopCamera(const std::string& name);
    void startCamera(const std::string& name, const std::string& profile = {});
    // One control command (faults, "name ...", "ip ...", "take-control"...);
    // returns the camera's answer line ("ok ..." or "error ...").
    std::string control(const std::string& name, const std::string& command);
    // A counter from the camera's "status" line ("commands", "memory-reads",
    // "resent"...); nullopt when the line has none of that name.
    std::optional<std::uint64_t> statusCount(const std::string& name, const std::string& key);
    // Packets the shared link (netlab run --shared-link-mbps) dropped so far;
    // 0 in a lab without one.
    std::uint64_t sharedLinkDropped();

private:
    std::string script(const std::vector<std::string>& args);
    std::vector<SimCamera> cameras_;
};

} // namespace tessra::test
