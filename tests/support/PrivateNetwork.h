// Network namespaces for tests. A test binary that opens sockets first moves
// itself into a private, empty network namespace (EnterPrivateNetwork, done
// by PrivateNetworkMain.cpp), so nothing it sends can reach a real network.
// Inside it, tests build links with `ip` (child processes inherit the
// namespace) and may create further namespaces for the far end of a link.
// Everything disappears when the process ends.
//
// Helpers return "" on success and otherwise a description of what failed,
// for ASSERT_EQ(..., "").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tctest {

// Moves the process into a new network namespace with only lo, brought up.
// As root this is unshare(CLONE_NEWNET); otherwise a user namespace that
// maps the caller to root comes with it. Call at the start of main, before
// any thread starts.
std::string EnterPrivateNetwork();

// True once EnterPrivateNetwork succeeded.
bool InPrivateNetwork();

// Runs `ip` with these arguments in the calling thread's namespace; the
// failure text carries ip's output.
std::string RunIp(const std::vector<std::string>& arguments);

struct sTestLinkEnd {
    std::string name;
    uint8_t mac[6];
    std::string cidr; // "10.1.2.3/24"; empty for no address
};

// A dummy interface, up, with this address (needs the dummy module).
std::string AddDummy(const sTestLinkEnd& end);
// A veth pair; each end gets its hardware address, its address (if any) and
// is brought up. Moving one end elsewhere: create it without an address,
// then cTestNamespace::Adopt and Configure.
std::string AddVethPair(const sTestLinkEnd& first, const sTestLinkEnd& second);
// Sets the address (if any) and brings the interface up.
std::string Configure(const sTestLinkEnd& end);
// Deleting one end of a veth pair deletes both.
std::string DeleteLink(const std::string& name);

// "aa:bb:cc:dd:ee:ff".
std::string MacText(const uint8_t mac[6]);

// A further network namespace, for the far side of a link (a simulated
// device, a foreign subnet). Threads enter it only for the duration of
// Inside; sockets created there stay there for their whole life. It is
// destroyed with the object once no socket of it remains.
class cTestNamespace {
public:
    cTestNamespace();
    ~cTestNamespace();
    cTestNamespace(const cTestNamespace&) = delete;
    cTestNamespace& operator=(const cTestNamespace&) = delete;

    // "" when the namespace exists.
    const std::string& Error() const { return error; }

    // Runs work with the calling thread inside this namespace, then returns
    // the thread to where it was.
    template <class Work>
    std::string Inside(Work&& work)
    {
        if (std::string failed = Enter(); !failed.empty())
            return failed;
        work();
        return Leave();
    }

    // Moves an interface of the calling thread's namespace into this one.
    std::string Adopt(const std::string& linkName);
    // Configure, and ip, run inside this namespace.
    std::string Configure(const sTestLinkEnd& end);
    std::string RunIp(const std::vector<std::string>& arguments);

private:
    std::string Enter();
    std::string Leave();

    int self = -1; // this namespace
    int home = -1; // where the entered thread came from
    std::string error;
};

// A veth pair whose host end stays here, configured, and whose far end is
// moved into `far`, a namespace of its own, and configured there: a segment
// with a device on its far side. "" or what failed.
std::string LinkToNewNamespace(const sTestLinkEnd& hostEnd, const sTestLinkEnd& farEnd,
                               std::unique_ptr<cTestNamespace>& far);

} // namespace tctest
