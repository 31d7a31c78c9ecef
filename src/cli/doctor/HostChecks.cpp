/*
 * Turns texts and counters gathered by the caller into checks that hold a verdict, what was found,
 * what is wanted and the commands to run. A check starts out as a pass, and its verdict and fix
 * change only where a test finds something to report. The small parsers underneath give an empty
 * result for text they cannot read, and each check decides whether that means a warning, a zero or
 * a pass. Nothing is remembered between calls, so growth of the drop counters has to be worked out
 * before CheckReceiveDrops is called.
 */
#include "HostChecks.h"

#include <algorithm>
#include <sstream>

namespace cli::doctor {

namespace {

// An adapter that reports no link speed (virtual ones) is taken as gigabit.
constexpr uint64_t kAssumedMbits = 1000;
// A receive buffer must hold this much of the line rate while the receiving
// thread is not scheduled.
constexpr uint64_t kBufferMilliseconds = 100;
// What the kernel queues per CPU before it drops, suggested when it drops.
constexpr uint64_t kSuggestedBacklog = 10000;
// The least MTU that CheckPacketPath suggests when the adapter's own is too small.
constexpr uint32_t kJumboMtu = 9000;
// A bit position in the capability mask, not a mask: the bit is 0x2000.
constexpr uint32_t kCapNetRaw = 13;

// Reads the number at the start and ignores what follows, so the newline that ends a /proc value
// does no harm. Empty text, text that starts with no number and a value beyond 64 bits all give an
// empty result.
std::optional<uint64_t> ParseNumber(const std::string& text, int base = 10)
{
    std::istringstream in(text);
    uint64_t value = 0;
    if (base == 16)
        in >> std::hex;
    if (!(in >> value))
        return std::nullopt;
    return value;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Blank lines are kept, but a newline at the very end adds no empty line after it.
std::vector<std::string> Lines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Compares whole words separated by white space, so "DROP" is not found in "DROPPED" or in
// "DROP;".
bool HasWord(const std::string& line, const std::string& word)
{
    const std::vector<std::string> words = Words(line);
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::string RmemFixLine(uint64_t bytes)
{
    return "sysctl -w net.core.rmem_max=" + std::to_string(bytes);
}

// The sysctl command changes the running kernel until the next boot; this line writes the setting
// where it is read again at boot. The fixes therefore give both.
std::string RmemKeepLine(uint64_t bytes)
{
    return "echo 'net.core.rmem_max = " + std::to_string(bytes) +
           "' > /etc/sysctl.d/60-tessra.conf";
}

// The fastest adapter and its speed; the speed is assumed for one that
// reports none.
struct sFastest {
    // Stays empty when there was no adapter to choose from, which CheckReceiveBuffer uses to word
    // its text.
    std::string name;
    uint64_t mbits = kAssumedMbits;
    bool reported = false;
};

sFastest Fastest(const std::vector<sAdapterSpeed>& adapters)
{
    sFastest fastest;
    bool any = false;
    for (const sAdapterSpeed& adapter : adapters) {
        const std::optional<uint64_t> speed = ParseSpeed(adapter.speedText);
        const uint64_t mbits = speed.value_or(kAssumedMbits);
        // Without `any`, the assumed 1000 set at the start would beat a lone 100 Mbit/s adapter
        // and leave the name empty. On equal speeds the first adapter stays. An adapter without a
        // speed competes as 1000, so it wins over one that reports 100.
        if (!any || mbits > fastest.mbits) {
            fastest = {adapter.name, mbits, speed.has_value()};
            any = true;
        }
    }
    return fastest;
}

std::optional<uint64_t> RpFilterValue(const std::string& text)
{
    return ParseNumber(text);
}

} // namespace

const char* VerdictText(eVerdict verdict)
{
    // With no default case, a compiler can warn about an enumerator that lacks a text. The return
    // after the switch covers values outside the enum and reads as the worst verdict.
    switch (verdict) {
    case eVerdict::Pass:
        return "pass";
    case eVerdict::Warn:
        return "warn";
    case eVerdict::Fail:
        return "fail";
    }
    return "fail";
}

std::optional<uint64_t> ParseSpeed(const std::string& speedText)
{
    std::istringstream in(speedText);
    // Signed, because reading "-1" into an unsigned number would wrap it to a huge speed instead
    // of showing that none is reported.
    long long value = 0;
    if (!(in >> value) || value <= 0)
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

uint64_t NeededReceiveBuffer(const std::vector<sAdapterSpeed>& adapters)
{
    // For 1000 Mbit/s: 1000000000 bits are 125000000 bytes a second, and 100 ms of that are
    // 12500000 bytes. The product before the last division is 12500000000, which needs the 64-bit
    // type.
    return Fastest(adapters).mbits * 1000000 / 8 * kBufferMilliseconds / 1000;
}

sCheck CheckReceiveBuffer(const std::string& rmemMaxText,
                          const std::vector<sAdapterSpeed>& adapters)
{
    const sFastest fastest = Fastest(adapters);
    const uint64_t needed = NeededReceiveBuffer(adapters);
    sCheck check = Named("rmem_max");
    std::string rate = std::to_string(fastest.mbits) + " Mbit/s";
    if (fastest.name.empty())
        rate += ", assumed: no adapter known";
    else if (!fastest.reported)
        rate += ", assumed: " + fastest.name + " reports no speed";
    else
        rate += " on " + fastest.name;
    check.wanted = std::to_string(needed) + " bytes (100 ms at " + rate + ")";
    const std::optional<uint64_t> limit = ParseNumber(rmemMaxText);
    check.found = limit ? std::to_string(*limit) + " bytes" : "not readable";
    // An unreadable limit does not pass: it gets the same warning and fix as one that is too
    // small, such as 212992 where 12500000 is needed.
    if (limit && *limit >= needed)
        return check;
    check.verdict = eVerdict::Warn;
    check.fix = {RmemFixLine(needed), RmemKeepLine(needed)};
    return check;
}

// What an adapter's MTU says, or that the camera was heard by broadcast
// only, on no adapter of its own.
std::string AdapterMtuText(const std::string& adapter, std::optional<uint64_t> mtu)
{
    if (adapter.empty())
        return "heard on no adapter of its own";
    return adapter + " MTU " + (mtu ? std::to_string(*mtu) : std::string("not reported"));
}

sCheck CheckPacketPath(const sPacketPath& path)
{
    sCheck check = Named("mtu " + path.camera);
    const std::optional<uint64_t> mtu = ParseNumber(path.mtuText);
    const std::string adapterMtu = AdapterMtuText(path.adapter, mtu);
    // Without a search there is no size to compare, so the verdict and the fix are those the
    // caller supplied; the MTU is still shown.
    if (!path.largest) {
        check.verdict = path.problemVerdict;
        check.found = "not searched: " + path.problem + "; " + adapterMtu;
        check.wanted = "a packet-size search with control of the camera";
        check.fix = path.problemFix;
        return check;
    }
    const uint32_t largest = *path.largest;
    // A virtual adapter lets a few bytes over its MTU through; a real one
    // would not, so what is asked for stays within the MTU.
    const uint32_t fitting =
        mtu ? static_cast<uint32_t>(std::min<uint64_t>(largest, *mtu)) : largest;
    check.found = "PacketSize " + std::to_string(path.packetSize) + "; largest packet arriving " +
                  std::to_string(largest) + "; " + adapterMtu;
    // If 1504 bytes arrive over an MTU of 1500, this asks for 1500; with no readable MTU it asks
    // for 1504.
    check.wanted = "PacketSize " + std::to_string(fitting) + " (what arrives, within the MTU)";
    // A packet size above what fits is a failure, one below it merely a warning, since smaller
    // packets still arrive. An equal size passes.
    if (path.packetSize > fitting) {
        check.verdict = eVerdict::Fail;
        check.fix = {"tessra set " + path.camera + " PacketSize=" + std::to_string(fitting)};
        // Raising the MTU is offered only where it is below the camera's packet size. A size of
        // 8000 over an MTU of 1500 gives "mtu 9000", and a size of 9600 gives "mtu 9600".
        if (mtu && *mtu < path.packetSize)
            check.fix.push_back("ip link set dev " + path.adapter + " mtu " +
                                std::to_string(std::max(kJumboMtu, path.packetSize)));
    } else if (path.packetSize < fitting) {
        check.verdict = eVerdict::Warn;
        check.fix = {"tessra adjust " + path.camera};
    }
    return check;
}

sCheck CheckPacketRing(const std::string& statusText, const std::string& program)
{
    sCheck check = Named("packet-ring");
    check.wanted = "CAP_NET_RAW, so the packet ring receives the stream";
    std::optional<uint64_t> effective;
    // Seven characters are the length of "CapEff:", and the tab after it is skipped when the
    // number is read. The mask is hexadecimal without a prefix: "0000000000002000" has bit 13 set,
    // so the check passes.
    for (const std::string& line : Lines(statusText))
        if (line.rfind("CapEff:", 0) == 0)
            effective = ParseNumber(line.substr(7), 16);
    if (effective && (*effective >> kCapNetRaw & 1) != 0) {
        check.found = "CAP_NET_RAW held: the packet ring receives";
        return check;
    }
    check.verdict = eVerdict::Warn;
    check.found = effective ? "CAP_NET_RAW not held: a UDP socket receives"
                            : "capabilities not readable: a UDP socket may receive";
    check.fix = {"setcap cap_net_raw+ep " + program};
    return check;
}

sCheck CheckReversePath(const sReversePath& filter)
{
    sCheck check = Named("rp_filter " + filter.adapter);
    // A setting that cannot be read counts as 0, so it cannot raise the effective mode by itself.
    const uint64_t all = RpFilterValue(filter.allText).value_or(0);
    const uint64_t own = RpFilterValue(filter.adapterText).value_or(0);
    const uint64_t effective = std::max(all, own);
    check.found = "mode " + std::to_string(effective) + " (all " + std::to_string(all) + ", " +
                  filter.adapter + " " + std::to_string(own) + ")";
    check.wanted = "loose (2) or off (0) where cameras may sit on another subnet";
    // The larger value wins, though 2 is looser than 1: all at 1 with the adapter at 2 gives 2 and
    // passes. Strict mode is left only when at least one is 1 and neither is higher.
    if (effective != 1)
        return check;
    check.found += " strict";
    check.verdict = eVerdict::Warn;
    // Either piece of evidence is enough to turn the warning into a failure, and both are told
    // when both are there.
    if (filter.foreignCamera) {
        check.found += "; a camera heard here is on another subnet";
        check.verdict = eVerdict::Fail;
    }
    if (filter.dropped > 0) {
        check.found += "; " + std::to_string(filter.dropped) +
                       " answers dropped for their source while listening";
        check.verdict = eVerdict::Fail;
    }
    // A line is given for each setting that holds 1. One at 0 adds nothing to the maximum and is
    // left alone.
    if (all == 1)
        check.fix.push_back("sysctl -w net.ipv4.conf.all.rp_filter=2");
    if (own == 1)
        check.fix.push_back("sysctl -w net.ipv4.conf." + filter.adapter + ".rp_filter=2");
    return check;
}

sCheck CheckLink(const std::string& adapter, const std::string& speedText,
                 const std::string& duplexText)
{
    sCheck check = Named("link " + adapter);
    check.wanted = "1000 Mbit/s or more, full duplex";
    const std::optional<uint64_t> speed = ParseSpeed(speedText);
    const std::vector<std::string> duplexWords = Words(duplexText);
    const std::string duplex = duplexWords.empty() ? "" : duplexWords[0];
    // ParseSpeed is also empty for zero and negative speeds. With no number to judge, the check
    // stays a pass.
    if (!speed) {
        check.found = "speed not reported (virtual adapter)";
        return check;
    }
    check.found = std::to_string(*speed) + " Mbit/s, " +
                  (duplex.empty() ? std::string("duplex not reported") : duplex + " duplex");
    // A duplex that is not reported does not count against the link: 1000 Mbit/s passes without
    // it, while 1000 at half duplex and 100 at full duplex both warn.
    if (*speed >= 1000 && duplex != "half")
        return check;
    check.verdict = eVerdict::Warn;
    check.fix = {"ethtool -s " + adapter + " speed 1000 duplex full autoneg on"};
    return check;
}

std::optional<uint64_t> ParseCounter(const std::string& text, const std::string& prefix,
                                     const std::string& name)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(text)) {
        std::vector<std::string> words = Words(line);
        if (words.empty() || words[0] != prefix)
            continue;
        // The first line with the prefix holds the names and the second the values, matched by
        // position. From "Udp: InDatagrams NoPorts InErrors" and "Udp: 90 2 5", InErrors is at
        // index 3 and gives 5. The whole first word must match, so "UdpLite:" is not taken for
        // "Udp:".
        if (names.empty()) {
            names = std::move(words);
            continue;
        }
        // Index 0 is the prefix on both lines. The shorter line sets the end, so a name without a
        // value gives an empty result.
        for (size_t i = 1; i < names.size() && i < words.size(); ++i)
            if (names[i] == name)
                return ParseNumber(words[i]);
        return std::nullopt;
    }
    return std::nullopt;
}

bool ParseUdpCounters(const std::string& snmpText, sDropCounters& counters)
{
    const std::optional<uint64_t> inErrors = ParseCounter(snmpText, "Udp:", "InErrors");
    const std::optional<uint64_t> rcvbuf = ParseCounter(snmpText, "Udp:", "RcvbufErrors");
    // Both values are needed before either is stored, so on false `counters` is unchanged. The
    // softnet count is not touched here and has to be filled in separately.
    if (!inErrors || !rcvbuf)
        return false;
    counters.udpInErrors = *inErrors;
    counters.udpRcvbufErrors = *rcvbuf;
    return true;
}

uint64_t ParseSoftnetDropped(const std::string& softnetText)
{
    uint64_t dropped = 0;
    for (const std::string& line : Lines(softnetText)) {
        const std::vector<std::string> columns = Words(line);
        // The column is hexadecimal, so "0000000a" adds 10. A line with fewer than two columns, or
        // an unreadable value, adds nothing.
        if (columns.size() >= 2)
            dropped += ParseNumber(columns[1], 16).value_or(0);
    }
    return dropped;
}

sCheck CheckReceiveDrops(const sDropCounters& grown, const sStreamRun& run, uint64_t rmemWanted)
{
    sCheck check = Named("receive-drops");
    check.wanted = "no growth while streaming";
    check.found = "Udp InErrors +" + std::to_string(grown.udpInErrors) +
                  (run.socketReceived ? "" : " (the packet ring's own filter)") +
                  ", RcvbufErrors +" + std::to_string(grown.udpRcvbufErrors) +
                  ", softnet dropped +" + std::to_string(grown.softnetDropped) + " during " +
                  run.what + "; " + std::to_string(run.incompleteFrames) + " incomplete frames";
    // RcvbufErrors counts whichever way the stream was received, InErrors only if a socket took
    // part. A run through the ring alone with InErrors +400 and no other growth passes.
    const bool udpGrew = grown.udpRcvbufErrors > 0 || (run.socketReceived && grown.udpInErrors > 0);
    const bool softnetGrew = grown.softnetDropped > 0;
    // Incomplete frames alone do not change the verdict; they only make it worse once a counter
    // has grown.
    if (!udpGrew && !softnetGrew)
        return check;
    check.verdict = run.incompleteFrames > 0 ? eVerdict::Fail : eVerdict::Warn;
    // This assigns the whole list, so it has to come before the backlog line is appended.
    if (udpGrew)
        check.fix = {RmemFixLine(rmemWanted), RmemKeepLine(rmemWanted)};
    if (softnetGrew)
        check.fix.push_back("sysctl -w net.core.netdev_max_backlog=" +
                            std::to_string(kSuggestedBacklog));
    return check;
}

bool RoutedThroughAdapter(const std::string& routeText, const std::string& adapter,
                          uint32_t address)
{
    for (const std::string& line : Lines(routeText)) {
        const std::vector<std::string> columns = Words(line);
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (columns.size() < 8 || columns[0] != adapter)
            continue;
        const std::optional<uint64_t> destination = ParseNumber(columns[1], 16);
        const std::optional<uint64_t> mask = ParseNumber(columns[7], 16);
        // The file holds addresses as the host stores network-order words.
        if (destination && mask && (address & *mask) == *destination)
            return true;
    }
    return false;
}

std::vector<std::string> RoutedAdapters(const std::string& routeText)
{
    std::vector<std::string> adapters;
    const std::vector<std::string> lines = Lines(routeText);
    // Starts at 1 to pass over the heading line. An adapter with several routes is listed once, at
    // the place of its first.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> columns = Words(lines[i]);
        if (columns.empty() || columns[0] == "lo" ||
            std::find(adapters.begin(), adapters.end(), columns[0]) != adapters.end())
            continue;
        adapters.push_back(columns[0]);
    }
    return adapters;
}

namespace {

bool Drops(const std::string& rule, const char* dropWord, const char* rejectWord)
{
    return HasWord(rule, dropWord) || HasWord(rule, rejectWord);
}

// A rule that names another protocol or only connection states leaves the
// stream alone.
bool MayMatchUdp(const std::string& rule, const std::vector<std::string>& others)
{
    // Naming UDP is tested first and outweighs the other words. A rule such as "-A INPUT -j DROP"
    // names no protocol, so it falls through to the end and counts as a possible match.
    if (rule.find("udp") != std::string::npos)
        return true;
    for (const std::string& other : others)
        if (rule.find(other) != std::string::npos)
            return false;
    return true;
}

// iptables-save: rules and the policy of the filter table's INPUT chain.
std::vector<std::string> IptablesDrops(const std::string& listing)
{
    std::vector<std::string> found;
    std::string table;
    for (const std::string& line : Lines(listing)) {
        // The table name holds until the next line that starts with an asterisk, which keeps INPUT
        // chains of other tables, such as mangle, out of the result.
        if (line.rfind('*', 0) == 0)
            table = line.substr(1);
        if (table != "filter")
            continue;
        if (line.rfind(":INPUT ", 0) == 0 && HasWord(line, "DROP"))
            found.push_back("policy " + line);
        if (line.rfind("-A INPUT ", 0) == 0 && Drops(line, "DROP", "REJECT") &&
            MayMatchUdp(line, {"-p tcp", "-p icmp", "--ctstate", "--state"}))
            found.push_back(line);
    }
    return found;
}

// nft list ruleset: drop or reject rules, and a drop policy, in chains on
// the input hook. `place` becomes "FAMILY TABLE CHAIN" of the first.
std::vector<std::string> NftDrops(const std::string& listing, std::string& place)
{
    std::vector<std::string> found;
    std::string table, chain;
    bool inputChain = false;
    for (const std::string& line : Lines(listing)) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 3 && words[0] == "table")
            table = words[1] + " " + words[2];
        // Each chain starts as not being on the input hook until its own "type" line says so;
        // otherwise the rules of the chain after an input chain would be counted too.
        if (words.size() >= 2 && words[0] == "chain") {
            chain = words[1];
            inputChain = false;
        }
        const bool hook = !words.empty() && words[0] == "type" && HasWord(line, "input");
        inputChain = inputChain || hook;
        // On the hook line just the policy matters. It is searched as text because a semicolon
        // follows it in "policy drop;", which a whole-word search for "drop" would miss.
        const bool drops = hook ? line.find("policy drop") != std::string::npos
                                : inputChain && Drops(line, "drop", "reject") &&
                                      MayMatchUdp(line, {"tcp", "icmp", "ct state", "sctp"});
        if (!drops)
            continue;
        if (found.empty())
            place = table + " " + chain;
        // Removes the indentation. A line that gets here holds at least one word, so the search
        // finds a position.
        found.push_back(line.substr(line.find_first_not_of(" \t")));
    }
    return found;
}

} // namespace

sCheck CheckFirewall(const std::string& tool, const std::string& listing,
                     const std::string& problem, const std::string& adapter)
{
    sCheck check = Named("firewall");
    check.wanted = "no input rule that drops or rejects UDP";
    // A listing that could not be had leaves the verdict at pass, with the reason in the text.
    if (!problem.empty()) {
        check.found = "not checked: " + problem;
        return check;
    }
    std::string place;
    // `place` is filled in for nft alone; the iptables fix names its chain directly.
    const std::vector<std::string> drops =
        tool == "nft" ? NftDrops(listing, place) : IptablesDrops(listing);
    if (drops.empty()) {
        check.found = "no input rule of " + tool + " drops UDP";
        return check;
    }
    // The stream port is chosen by the system at each start, so a rule on
    // some ports may or may not meet it: a warning, never a failure.
    check.verdict = eVerdict::Warn;
    check.found = std::to_string(drops.size()) + " input rule" + (drops.size() == 1 ? "" : "s") +
                  " of " + tool + " may drop the stream, first: " + drops[0];
    const std::string on = adapter.empty() ? "" : " iifname \"" + adapter + "\"";
    // Both commands put the new rule at the head of the chain, since behind the dropping rule it
    // would have no effect. For the place "inet filter input" and the adapter eth0, the line
    // starts "nft insert rule inet filter input iifname "eth0"". Without an adapter the rule
    // accepts UDP on all of them.
    if (tool == "nft")
        check.fix = {"nft insert rule " + place + on + " meta l4proto udp accept"};
    else
        check.fix = {"iptables -I INPUT" + (adapter.empty() ? "" : " -i " + adapter) +
                     " -p udp -j ACCEPT"};
    return check;
}

} // namespace cli::doctor
