// The verdicts of tessra doctor's checks, driven by texts as /proc and /sys
// hold them, and the fix lines they give.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "doctor/HostChecks.h"
#include "doctor/HostFiles.h"

namespace cli::doctor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Hands the doctor's check functions literal kernel and tool texts and compares the sCheck that
// comes back with an sExpected: verdict, fix lines and a part of the finding. Most tests are
// tables whose rows go through one check and then ExpectCheck. Others cover the parsers that turn
// kernel tables into counters and routes. The last test writes small files under a temporary root
// to exercise the file reading itself, with an environment variable pointing there while it runs.
struct sExpected {
    eVerdict verdict;
    std::vector<std::string> fix;
    const char* found; // a part of what the check says it found
};

// Verdicts are compared as texts so that a failure prints words. The fix lines must match
// completely and in order, while found needs only to contain the expected part, so an empty string
// there accepts any finding.
void ExpectCheck(const sCheck& check, const sExpected& expected)
{
    EXPECT_STREQ(VerdictText(check.verdict), VerdictText(expected.verdict));
    EXPECT_THAT(check.fix, ElementsAreArray(expected.fix));
    EXPECT_THAT(check.found, HasSubstr(expected.found));
}

TEST(DoctorChecks, ReceiveBufferAgainstOneHundredMillisecondsOfTheLineRate)
{
    // 1000 Mbit/s is 125000000 bytes a second, and 100 ms of that is 12500000 bytes. The first
    // line changes the running kernel, the second keeps the value over a reboot.
    const std::vector<std::string> gigabitFix = {
        "sysctl -w net.core.rmem_max=12500000",
        "echo 'net.core.rmem_max = 12500000' > /etc/sysctl.d/60-tessra.conf"};
    // A limit equal to the need passes. Where no speed can be had ("-1", an empty text or no
    // adapter at all), the need is that of a gigabit line. At 10000 Mbit/s the need is 125000000,
    // so even 20000000 bytes draw a warning. An unreadable limit warns too and gets the same fix.
    struct sCase {
        const char* rmem;
        std::vector<sAdapterSpeed> adapters;
        sExpected expected;
        // A part of the check's wanted text, which tells the adapter or the fallback the need was
        // taken from.
        const char* wanted;
    } cases[] = {
        {"12500000\n", {{"eth0", "1000\n"}}, {eVerdict::Pass, {}, "12500000 bytes"}, "on eth0"},
        {"212992\n", {{"eth0", "1000\n"}}, {eVerdict::Warn, gigabitFix, "212992 bytes"}, "on eth0"},
        {"212992\n", {{"veth0", "-1\n"}}, {eVerdict::Warn, gigabitFix, ""}, "veth0 reports no"},
        {"212992\n", {{"veth0", ""}}, {eVerdict::Warn, gigabitFix, ""}, "reports no speed"},
        {"212992\n", {}, {eVerdict::Warn, gigabitFix, ""}, "no adapter known"},
        {"", {{"eth0", "1000"}}, {eVerdict::Warn, gigabitFix, "not readable"}, "1000 Mbit/s"},
        // The fastest adapter sets the need.
        {"20000000\n",
         {{"eth0", "1000"}, {"eth1", "10000"}},
         {eVerdict::Warn,
          {"sysctl -w net.core.rmem_max=125000000",
           "echo 'net.core.rmem_max = 125000000' > /etc/sysctl.d/60-tessra.conf"},
          "20000000 bytes"},
         "10000 Mbit/s on eth1"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.rmem);
        const sCheck check = CheckReceiveBuffer(c.rmem, c.adapters);
        ExpectCheck(check, c.expected);
        EXPECT_THAT(check.wanted, HasSubstr(c.wanted));
    }
}

TEST(DoctorChecks, PacketSizeAgainstWhatArrivesAndTheAdapterMtu)
{
    // An empty largest stands for a path whose packet size was not searched, which is a warning
    // without a fix, not a failure.
    auto path = [](uint32_t packetSize, std::optional<uint32_t> largest, const char* mtu) {
        sPacketPath p;
        p.camera = "192.168.77.11";
        p.adapter = "lab0";
        p.mtuText = mtu;
        p.packetSize = packetSize;
        p.largest = largest;
        return p;
    };
    // The size to ask for is the smaller of what arrives and the MTU: with 1504 arriving over an
    // MTU of 1500 it is 1500, so a PacketSize of 1500 passes there. A larger PacketSize fails, a
    // smaller one warns. The MTU line appears where the adapter is below the PacketSize, and gives
    // 9000 for 8228 but 12000 for 12000. With an MTU of 9000 and 4000 arriving, raising the MTU
    // would not help, so that line is left out.
    struct sCase {
        sPacketPath path;
        sExpected expected;
    } cases[] = {
        {path(1500, 1500, "1500\n"), {eVerdict::Pass, {}, "largest packet arriving 1500"}},
        {path(8228, 8228, "9000\n"), {eVerdict::Pass, {}, "lab0 MTU 9000"}},
        // Larger than what arrives: no frame comes whole.
        {path(8228, 1500, "1500\n"),
         {eVerdict::Fail,
          {"tessra set 192.168.77.11 PacketSize=1500", "ip link set dev lab0 mtu 9000"},
          "PacketSize 8228"}},
        // The adapter carries it, something further on does not.
        {path(8228, 4000, "9000\n"),
         {eVerdict::Fail, {"tessra set 192.168.77.11 PacketSize=4000"}, "arriving 4000"}},
        {path(12000, 1500, "1500"),
         {eVerdict::Fail,
          {"tessra set 192.168.77.11 PacketSize=1500", "ip link set dev lab0 mtu 12000"},
          ""}},
        // A virtual adapter passes a few bytes over its MTU; what is asked
        // for stays within it.
        {path(8228, 1504, "1500\n"),
         {eVerdict::Fail,
          {"tessra set 192.168.77.11 PacketSize=1500", "ip link set dev lab0 mtu 9000"},
          "arriving 1504; lab0 MTU 1500"}},
        {path(1500, 1504, "1500\n"), {eVerdict::Pass, {}, "PacketSize 1500"}},
        // Smaller than the path carries: more packets than needed.
        {path(1500, 8228, "9000"),
         {eVerdict::Warn, {"tessra adjust 192.168.77.11"}, "arriving 8228"}},
        {path(1500, std::nullopt, ""), {eVerdict::Warn, {}, "not searched"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.path.packetSize);
        ExpectCheck(CheckPacketPath(c.path), c.expected);
    }
    // A problem set beforehand decides the check: its verdict and fix lines are handed on
    // unchanged, and its text opens the finding. The empty adapter name must read as "heard on no
    // adapter".
    sPacketPath foreign = path(1500, std::nullopt, "1500");
    foreign.problem = "it answered from another subnet";
    foreign.problemVerdict = eVerdict::Fail;
    foreign.problemFix = {"tessra ip 5 --set persistent ADDRESS MASK"};
    foreign.adapter = "";
    ExpectCheck(CheckPacketPath(foreign),
                {eVerdict::Fail, foreign.problemFix, "another subnet; heard on no adapter"});
}

TEST(DoctorChecks, PacketRingNeedsCapNetRaw)
{
    const std::string setcap = "setcap cap_net_raw+ep /usr/bin/tessra";
    // CAP_NET_RAW is capability 13, so the mask to look for in the hexadecimal CapEff is 0x2000.
    // The row with 0x1000 sets the neighbouring bit and must not count as held. A status without
    // text warns like a missing capability.
    struct sCase {
        const char* status;
        sExpected expected;
    } cases[] = {
        {"Name:\ttessra\nCapEff:\t000001ffffffffff\n", {eVerdict::Pass, {}, "held"}},
        {"CapEff:\t0000000000002000\n", {eVerdict::Pass, {}, "held"}},
        {"CapEff:\t0000000000001000\n", {eVerdict::Warn, {setcap}, "not held"}},
        {"CapEff:\t0000000000000000\n", {eVerdict::Warn, {setcap}, "not held"}},
        {"", {eVerdict::Warn, {setcap}, "not readable"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.status);
        ExpectCheck(CheckPacketRing(c.status, "/usr/bin/tessra"), c.expected);
    }
}

TEST(DoctorChecks, ReversePathFilterTakesTheStricterOfAllAndTheAdapter)
{
    const std::string fixAll = "sysctl -w net.ipv4.conf.all.rp_filter=2";
    const std::string fixOwn = "sysctl -w net.ipv4.conf.eth0.rp_filter=2";
    // foreign tells that a camera sits in another subnet, dropped how many answers the filter has
    // thrown away. Either one turns a strict filter from a warning into a failure.
    auto filter = [](const char* all, const char* own, bool foreign, uint64_t dropped) {
        sReversePath f;
        f.adapter = "eth0";
        f.allText = all;
        f.adapterText = own;
        f.foreignCamera = foreign;
        f.dropped = dropped;
        return f;
    };
    // The kernel applies the higher number of the two settings: 0 is off, 1 strict, 2 loose. So 2
    // and 1 give mode 2 and pass, even with a foreign camera. The fix names each setting that
    // stands at 1; with 1 and 0 that is "all" alone. Dropped answers do not matter once the mode
    // in force is not strict, as the row with 3 of them shows.
    struct sCase {
        sReversePath filter;
        sExpected expected;
    } cases[] = {
        {filter("0\n", "0\n", false, 0), {eVerdict::Pass, {}, "mode 0"}},
        {filter("0\n", "2\n", true, 3), {eVerdict::Pass, {}, "mode 2"}},
        // Loose on one side, strict on the other: loose wins.
        {filter("2\n", "1\n", true, 0), {eVerdict::Pass, {}, "mode 2"}},
        {filter("1\n", "0\n", false, 0), {eVerdict::Warn, {fixAll}, "mode 1"}},
        {filter("0\n", "1\n", false, 0), {eVerdict::Warn, {fixOwn}, "strict"}},
        {filter("1\n", "1\n", true, 0), {eVerdict::Fail, {fixAll, fixOwn}, "another subnet"}},
        {filter("1\n", "0\n", false, 2), {eVerdict::Fail, {fixAll}, "2 answers dropped"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.filter.allText + "/" + c.filter.adapterText);
        ExpectCheck(CheckReversePath(c.filter), c.expected);
    }
}

TEST(DoctorChecks, LinkSpeedAndDuplex)
{
    const std::string ethtool = "ethtool -s eth0 speed 1000 duplex full autoneg on";
    // Less than 1000 Mbit/s or half duplex is enough for the warning, each by itself. An adapter
    // that reports neither passes, since there is nothing to judge it by.
    struct sCase {
        const char* speed;
        const char* duplex;
        sExpected expected;
    } cases[] = {
        {"1000\n", "full\n", {eVerdict::Pass, {}, "1000 Mbit/s, full duplex"}},
        {"10000\n", "full\n", {eVerdict::Pass, {}, "10000 Mbit/s"}},
        {"100\n", "full\n", {eVerdict::Warn, {ethtool}, "100 Mbit/s"}},
        {"1000\n", "half\n", {eVerdict::Warn, {ethtool}, "half duplex"}},
        {"-1\n", "unknown\n", {eVerdict::Pass, {}, "not reported"}},
        {"", "", {eVerdict::Pass, {}, "not reported"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.speed);
        ExpectCheck(CheckLink("eth0", c.speed, c.duplex), c.expected);
    }
}

// Each protocol has a line of names and then a line of values, so a counter is found by the
// position of its name. The UdpLite lines carry 99 in the same columns to catch a reader that
// matches "Udp" without the colon.
constexpr const char* kSnmp =
    "Ip: Forwarding DefaultTTL\nIp: 1 64\n"
    "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors\n"
    "Udp: 30 0 17 23 5 0\n"
    "UdpLite: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors\n"
    "UdpLite: 0 0 99 0 99 0\n";

TEST(DoctorChecks, KernelCountersReadFromTheirFiles)
{
    sDropCounters counters;
    ASSERT_TRUE(ParseUdpCounters(kSnmp, counters));
    EXPECT_EQ(counters.udpInErrors, 17u);
    EXPECT_EQ(counters.udpRcvbufErrors, 5u);
    // Without Udp lines the parser reports failure, so missing counters are not mistaken for
    // zeros.
    EXPECT_FALSE(ParseUdpCounters("Ip: Forwarding\nIp: 1\n", counters));
    // Each row belongs to one CPU and its second column, in hex, counts drops. The sum is 0 + 0x1a
    // + 2 = 28; the 1 in the third column of the second row must stay out of it.
    EXPECT_EQ(ParseSoftnetDropped("00816c6b 00000000 00000000\n0093b1fa 0000001a 00000001\n"
                                  "00000001 00000002 00000000\n"),
              0x1au + 2u);
    EXPECT_EQ(ParseCounter("TcpExt: SyncookiesSent IPReversePathFilter\nTcpExt: 0 12\n",
                           "TcpExt:", "IPReversePathFilter"),
              12u);
    // A name the header does not have gives no value at all, which keeps it apart from a counter
    // standing at 0.
    EXPECT_EQ(ParseCounter("TcpExt: SyncookiesSent\nTcpExt: 0\n", "TcpExt:", "IPReversePath"),
              std::nullopt);
}

TEST(DoctorChecks, DropCountersGrowingWhileStreaming)
{
    const std::vector<std::string> rmemFix = {
        "sysctl -w net.core.rmem_max=12500000",
        "echo 'net.core.rmem_max = 12500000' > /etc/sysctl.d/60-tessra.conf"};
    const std::string backlogFix = "sysctl -w net.core.netdev_max_backlog=10000";
    // socket is true when the stream came through an ordinary socket and false for the packet
    // ring, where InErrors alone proves nothing.
    auto run = [](uint64_t incomplete, bool socket) {
        return sStreamRun{"2 s from each of 1 camera", incomplete, socket};
    };
    // The three numbers of grown are InErrors, RcvbufErrors and softnet drops. Growth without
    // incomplete frames warns; with them it fails. UDP errors bring the rmem lines, softnet drops
    // the backlog line. In the last row 900 is ignored for the ring, but the 2 and the 1 still
    // bring both fixes, rmem first.
    struct sCase {
        sDropCounters grown;
        sStreamRun run;
        sExpected expected;
    } cases[] = {
        {{0, 0, 0}, run(0, true), {eVerdict::Pass, {}, "InErrors +0"}},
        {{4, 4, 0}, run(0, true), {eVerdict::Warn, rmemFix, "RcvbufErrors +4"}},
        {{4, 4, 0}, run(3, true), {eVerdict::Fail, rmemFix, "3 incomplete frames"}},
        {{0, 0, 9}, run(1, true), {eVerdict::Fail, {backlogFix}, "softnet dropped +9"}},
        // The packet ring's placeholder socket discards by a filter, counted
        // as InErrors; only buffer errors and softnet drops mean loss then.
        {{900, 0, 0}, run(0, false), {eVerdict::Pass, {}, "packet ring's own filter"}},
        {{900, 0, 0}, run(0, true), {eVerdict::Warn, rmemFix, "InErrors +900"}},
        {{900, 2, 1}, run(0, false), {eVerdict::Warn, {rmemFix[0], rmemFix[1], backlogFix}, ""}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.expected.found);
        // 12500000 is the buffer size wanted, and it comes back as the number in the rmem lines.
        ExpectCheck(CheckReceiveDrops(c.grown, c.run, 12500000), c.expected);
    }
}

// The kernel prints each address as one hex integer, so on a little-endian machine the bytes read
// backwards: 004DA8C0 is C0 A8 4D 00 in memory, and the mask 00FFFFFF covers its first three
// bytes. The eth0 row, with destination and mask both zero, is the default route and matches every
// address.
constexpr const char* kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "lab0\t004DA8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";

// Copying the bytes keeps them in memory order on any machine, where shifting them together would
// depend on the byte order. On a little-endian machine 192, 168, 77, 11 becomes 0x0B4DA8C0, and
// with the mask 00FFFFFF that is the 004DA8C0 of the lab0 route.
uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Network byte order, as the library hands addresses over.
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t address = 0;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

TEST(DoctorChecks, CameraRoutesFromTheRoutingTable)
{
    // The same link route without a default route, so an address outside that subnet has no way
    // out.
    const std::string linkOnly = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                 "lab0\t004DA8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n";
    EXPECT_TRUE(RoutedThroughAdapter(kRoutes, "lab0", Address(192, 168, 77, 11)));
    // The question is asked for one adapter: the default route would carry this address, but
    // through eth0, not lab0.
    EXPECT_FALSE(RoutedThroughAdapter(kRoutes, "lab0", Address(10, 77, 0, 5)));
    EXPECT_TRUE(RoutedThroughAdapter(kRoutes, "eth0", Address(10, 77, 0, 5)))
        << "the default route goes through eth0";
    EXPECT_FALSE(RoutedThroughAdapter(kRoutes, "eth1", Address(192, 168, 77, 11)));
    EXPECT_FALSE(RoutedThroughAdapter(linkOnly, "lab0", Address(10, 77, 0, 5)));
    // The loopback adapter is left out although it has a route. The names come in the order of the
    // table.
    EXPECT_THAT(RoutedAdapters(kRoutes), ElementsAre("eth0", "lab0"));
    EXPECT_THAT(RoutedAdapters(""), IsEmpty());
}

TEST(DoctorChecks, FirewallRulesThatMayDropTheStream)
{
    const std::string iptablesFix = "iptables -I INPUT -i eth0 -p udp -j ACCEPT";
    // Drops limited to tcp or to invalid connection state leave the stream alone, and so do rules
    // on output. What counts is an input rule that drops or rejects udp, also for a range of high
    // ports, or an input policy of drop. In nft the chain is known by its input hook, not by its
    // name: the chain called "in" of table "guard" counts, and family, table and chain go into the
    // fix line. Both fixes insert at the head, because an accept placed after the drop would not
    // be reached.
    struct sCase {
        const char* tool;
        const char* listing;
        sExpected expected;
    } cases[] = {
        {"iptables-save",
         "*filter\n:INPUT ACCEPT [0:0]\n-A INPUT -p tcp --dport 22 -j DROP\n"
         "-A INPUT -m conntrack --ctstate INVALID -j DROP\nCOMMIT\n",
         {eVerdict::Pass, {}, "no input rule"}},
        {"iptables-save",
         "*filter\n:INPUT ACCEPT [0:0]\n-A INPUT -p udp -j DROP\nCOMMIT\n",
         {eVerdict::Warn, {iptablesFix}, "-A INPUT -p udp -j DROP"}},
        {"iptables-save",
         "*filter\n:INPUT ACCEPT [0:0]\n-A INPUT -p udp --dport 40000:50000 -j REJECT\nCOMMIT\n",
         {eVerdict::Warn, {iptablesFix}, "--dport 40000:50000"}},
        {"iptables-save",
         "*filter\n:INPUT DROP [0:0]\nCOMMIT\n",
         {eVerdict::Warn, {iptablesFix}, "policy :INPUT DROP"}},
        // Only the filter table's input counts.
        {"iptables-save",
         "*raw\n-A INPUT -p udp -j DROP\nCOMMIT\n*filter\n-A OUTPUT -j DROP\n",
         {eVerdict::Pass, {}, "no input rule"}},
        {"nft",
         "table inet filter {\n\tchain input {\n\t\ttype filter hook input priority 0; policy "
         "accept;\n\t\tct state invalid drop\n\t\ttcp dport 23 reject\n\t}\n"
         "\tchain output {\n\t\ttype filter hook output priority 0;\n\t\tudp dport 53 "
         "drop\n\t}\n}\n",
         {eVerdict::Pass, {}, "no input rule of nft"}},
        {"nft",
         "table ip guard {\n\tchain in {\n\t\ttype filter hook input priority 0; policy "
         "accept;\n\t\tudp dport 1024-65535 drop\n\t}\n}\n",
         {eVerdict::Warn,
          {"nft insert rule ip guard in iifname \"eth0\" meta l4proto udp accept"},
          "udp dport 1024-65535 drop"}},
        {"nft",
         "table inet filter {\n\tchain input {\n\t\ttype filter hook input priority 0; policy "
         "drop;\n\t}\n}\n",
         {eVerdict::Warn,
          {"nft insert rule inet filter input iifname \"eth0\" meta l4proto udp accept"},
          "policy drop"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.listing);
        ExpectCheck(CheckFirewall(c.tool, c.listing, "", "eth0"), c.expected);
    }
    // With no tool to list the rules the check passes, but the finding must say that nothing was
    // checked and why.
    ExpectCheck(CheckFirewall("", "", "neither nft nor iptables-save installed", "eth0"),
                {eVerdict::Pass, {}, "not checked: neither nft"});
}

// /proc and /sys come from under TESSRA_DOCTOR_ROOT.
TEST(DoctorChecks, HostFilesReadUnderTheRoot)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("doctor-root-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(getpid()));
    std::filesystem::create_directories(root / "sys/class/net/lab7");
    std::filesystem::create_directories(root / "proc/sys/net/core");
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before anything reads it.
    std::ofstream(root / "sys/class/net/lab7/ifindex") << "4097\n";
    std::ofstream(root / "proc/sys/net/core/rmem_max") << "1234\n";
    // This holds for the whole process, hence the unsetenv below. The 1 replaces a value that may
    // already be set.
    setenv("TESSRA_DOCTOR_ROOT", root.c_str(), 1);
    EXPECT_EQ(ReadHostText("/proc/sys/net/core/rmem_max"), "1234\n");
    // A file that does not exist reads as an empty text, the input the checks above report as "not
    // readable".
    EXPECT_EQ(ReadHostText("/proc/sys/net/core/wmem_max"), "");
    // The index 4097 is written in lab7's ifindex file alone, so the name has to come from that
    // directory.
    EXPECT_EQ(AdapterName(4097), "lab7");
    // The checks above are EXPECTs, which carry on after a failure, so the variable and the
    // directory are cleaned up even then.
    unsetenv("TESSRA_DOCTOR_ROOT");
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace cli::doctor
