// The checks of `tessra doctor`, as pure functions: the texts of /proc and
// /sys files (and what the library measured) in, a verdict with its numbers
// and the command that fixes it out. Nothing here reads a file or a camera,
// so fixture texts drive every verdict in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli::doctor {

enum class eVerdict { Pass, Warn, Fail };

const char* VerdictText(eVerdict verdict);

struct sCheck {
    std::string name; // "rmem_max", "mtu 192.168.77.11", ...
    eVerdict verdict = eVerdict::Pass;
    std::string found;            // what the host or camera has, in numbers
    std::string wanted;           // what streaming needs
    std::vector<std::string> fix; // commands that fix a warn or fail, in order
};

// A passing check of this name, to be filled in.
inline sCheck Named(std::string name)
{
    sCheck check;
    check.name = std::move(name);
    return check;
}

// The link speed of an adapter in Mbit/s as sysfs reports it; empty when it
// reports none (a virtual adapter reads -1 or fails).
std::optional<uint64_t> ParseSpeed(const std::string& speedText);

struct sAdapterSpeed {
    std::string name;
    std::string speedText; // /sys/class/net/<if>/speed, empty when unreadable
};

// The receive buffer 100 ms of the fastest adapter's line rate fill; an
// adapter that reports no speed counts as 1000 Mbit/s.
uint64_t NeededReceiveBuffer(const std::vector<sAdapterSpeed>& adapters);

// net.core.rmem_max against NeededReceiveBuffer.
sCheck CheckReceiveBuffer(const std::string& rmemMaxText,
                          const std::vector<sAdapterSpeed>& adapters);

// What the packet-size search found for one camera; `largest` is empty when
// the search could not run (`problem` says why).
struct sPacketPath {
    std::string camera;      // as the user names it
    std::string adapter;     // the host adapter that reaches it
    std::string mtuText;     // /sys/class/net/<if>/mtu
    uint32_t packetSize = 0; // the camera's "PacketSize", as found
    std::optional<uint32_t> largest;
    // Why there was no search, how much that matters and what fixes it.
    std::string problem;
    eVerdict problemVerdict = eVerdict::Warn;
    std::vector<std::string> problemFix;
};

// The camera's packet size against the largest packet that arrives and the
// adapter's MTU.
sCheck CheckPacketPath(const sPacketPath& path);

// CAP_NET_RAW in the CapEff line of /proc/self/status; `program` is the
// path the setcap line names.
sCheck CheckPacketRing(const std::string& statusText, const std::string& program);

// Reverse-path filtering on one adapter: the effective mode is the larger of
// conf/all and conf/<if>. Strict mode warns; it fails when a camera heard on
// this adapter sits on another subnet, or the kernel counted answers it
// dropped for their source (TcpExt IPReversePathFilter) while doctor listened.
struct sReversePath {
    std::string adapter;
    std::string allText;        // conf/all/rp_filter
    std::string adapterText;    // conf/<if>/rp_filter
    bool foreignCamera = false; // a camera heard here is on another subnet
    uint64_t dropped = 0;       // answers the filter dropped while listening
};
sCheck CheckReversePath(const sReversePath& filter);

// Link speed and duplex of one adapter.
sCheck CheckLink(const std::string& adapter, const std::string& speedText,
                 const std::string& duplexText);

// The kernel's receive drop counters before and after a short stream.
struct sDropCounters {
    uint64_t udpInErrors = 0;
    uint64_t udpRcvbufErrors = 0;
    uint64_t softnetDropped = 0;
};

// Udp InErrors and RcvbufErrors of /proc/net/snmp; false when absent.
bool ParseUdpCounters(const std::string& snmpText, sDropCounters& counters);
// The sum of the per-CPU drop column (the second, hexadecimal) of
// /proc/net/softnet_stat.
uint64_t ParseSoftnetDropped(const std::string& softnetText);
// What the short streams were.
struct sStreamRun {
    std::string what; // "2 s from each of 2 cameras"
    uint64_t incompleteFrames = 0;
    // A UDP socket received some stream. Through the packet ring alone, the
    // library's placeholder socket discards its copies by a filter, which
    // the kernel counts in InErrors: no loss then.
    bool socketReceived = true;
};

// Warns when the drop counters grew (by `grown`) during the streams; fails
// when frames were also incomplete.
sCheck CheckReceiveDrops(const sDropCounters& grown, const sStreamRun& run, uint64_t rmemWanted);

// The value of a named counter of a two-line block of /proc/net/netstat or
// /proc/net/snmp ("TcpExt:", "IPReversePathFilter").
std::optional<uint64_t> ParseCounter(const std::string& text, const std::string& prefix,
                                     const std::string& name);

// Whether a route of /proc/net/route out of the adapter (its own subnet, or
// through a gateway) covers an IPv4 address (network byte order): answers
// from it then pass strict reverse-path filtering there.
bool RoutedThroughAdapter(const std::string& routeText, const std::string& adapter,
                          uint32_t address);

// The adapters /proc/net/route sends traffic out of, loopback left out.
std::vector<std::string> RoutedAdapters(const std::string& routeText);

// Input rules that drop or reject UDP, from `iptables-save` or `nft list
// ruleset` text ("iptables-save" or "nft" as `tool`); a non-empty
// `problem` says why nothing was listed. The fix accepts UDP on `adapter`.
sCheck CheckFirewall(const std::string& tool, const std::string& listing,
                     const std::string& problem, const std::string& adapter);

} // namespace cli::doctor
