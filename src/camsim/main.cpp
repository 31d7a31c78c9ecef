// tessra-camsim: one simulated GigE camera on one network interface.
#include "Device.h"
#include "Profile.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Written by the signal handler and polled by main(); volatile sig_atomic_t is the plain type a
// handler may portably write.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag, since very little may be called from a signal handler; the actual shutdown
// runs in main().
void onSignal(int)
{
    gStop = 1;
}

void usage()
{
    std::fprintf(
        stderr,
        "usage: tessra-camsim --interface IF [--profile NAME] [--mac XX:XX:XX:XX:XX:XX]\n"
        "                     [--name TEXT] [--serial N] [--control SOCKET] [--fault CMD]...\n"
        "                     [--loader-unicast]\n"
        "Runs only inside a private network namespace (see scripts/netlab).\n"
        "Profiles:");
    for (const auto& name : camsim::profileNames())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
}

// Never answer on the machine's real network: the namespace must not be
// init's, must have no default route, and the interface must be virtual.
bool privateNetwork(const std::string& interface, std::string& why)
{
    // readlink() adds no terminator, so the buffers start zeroed and the last byte is kept out of
    // its reach.
    char self[64] = {}, init[64] = {};
    // The link text names the namespace, so equal texts mean that this process shares its network
    // with process 1.
    if (::readlink("/proc/self/ns/net", self, sizeof self - 1) > 0 &&
        ::readlink("/proc/1/ns/net", init, sizeof init - 1) > 0 && std::strcmp(self, init) == 0) {
        why = "this is the root network namespace";
        return false;
    }
    if (FILE* routes = std::fopen("/proc/net/route", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, routes) != nullptr) {
            char name[64];
            unsigned long destination = 1;
            // Destination is hexadecimal, and 0 marks the default route. The heading line does not
            // match: the "De" of "Destination" reads as 0xDE, which is not 0.
            if (std::sscanf(line, "%63s %lx", name, &destination) == 2 && destination == 0) {
                why = "the namespace has a default route";
                std::fclose(routes);
                return false;
            }
        }
        std::fclose(routes);
    }
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    // Copies at most IFNAMSIZ - 1 characters; the zeroed request supplies the terminator.
    std::strncpy(request.ifr_name, interface.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&info);
    // The socket carries no traffic; it is only a handle for the ioctl.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool known = fd >= 0 && ::ioctl(fd, SIOCETHTOOL, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    // A failed query leaves the driver name empty, which the test below rejects, so an unknown
    // interface is refused.
    const std::string driver = known ? info.driver : "";
    if (driver != "veth" && driver != "dummy" && driver != "bridge") {
        why = interface + " is not a virtual interface (driver '" + driver + "')";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    camsim::DeviceConfig config;
    // Sets the default before the options are read, so that --profile replaces it.
    camsim::findProfile("mono", config.profile);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances i, which the loop shares, so the value is not
        // parsed as an option. Whatever follows is accepted: "--name --serial" sets the name to
        // "--serial".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--interface") {
            config.interface = value();
        } else if (arg == "--profile") {
            const std::string name = value();
            if (!camsim::findProfile(name, config.profile)) {
                std::fprintf(stderr, "tessra-camsim: unknown profile '%s'\n", name.c_str());
                return 2;
            }
        } else if (arg == "--mac") {
            if (!camsim::MacAddress::parse(value(), config.mac)) {
                std::fprintf(stderr, "tessra-camsim: bad hardware address\n");
                return 2;
            }
        } else if (arg == "--name") {
            config.userName = value();
        } else if (arg == "--serial") {
            config.serialNumber =
                static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        } else if (arg == "--control") {
            config.controlPath = value();
        } else if (arg == "--fault") {
            // Faults accumulate in command-line order, whereas repeating an option such as --name
            // keeps the last value.
            config.faults.push_back(value());
        } else if (arg == "--loader-unicast") {
            config.loaderUnicast = true;
        } else {
            usage();
            return 2;
        }
    }
    if (config.interface.empty()) {
        usage();
        return 2;
    }
    std::string why;
    // Must come before the device is created and started. Exit codes tell the failures apart: 2
    // for bad arguments, 3 for a refused network, 1 for a failed start.
    if (!privateNetwork(config.interface, why)) {
        std::fprintf(stderr, "tessra-camsim: refusing to run: %s (use scripts/netlab)\n",
                     why.c_str());
        return 3;
    }
    // Installed before start(), so a signal during startup sets the flag instead of killing the
    // process, and the loop below ends at its first test.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    camsim::Device device(config);
    std::string error;
    if (!device.start(error)) {
        std::fprintf(stderr, "tessra-camsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("tessra-camsim: %s profile %s on %s\n", device.mac().text().c_str(),
                config.profile.name.c_str(), config.interface.c_str());
    // Into a pipe or file stdout is fully buffered, and the process now sleeps; without the flush
    // a waiting script would not see the line.
    std::fflush(stdout);
    // pause() returns after any handled signal, so the flag decides whether to leave.
    while (!gStop)
        ::pause();
    device.stop();
    return 0;
}
