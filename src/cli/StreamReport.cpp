/*
 * Reads a stream's packet statistics and prints them with the frame counts, as text or as JSON
 * Lines. The table kStatistics drives it all: ReadStatistics fills sStatistics in table order, and
 * the printing functions walk the same indexes to find labels and decide what to show. PrintSecond
 * reports rates for one interval beside totals so far, while PrintSummary covers the whole run and
 * adds the verdict from JudgeLoss. A statistic the camera does not publish is left out rather than
 * shown as 0.
 */
#include "StreamReport.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Json.h"
#include "LossVerdict.h"

namespace cli {

namespace {

// Where a statistic shows besides the summary and the JSON lines.
enum class eEverySecond { Never, Always, WhenNonZero };

// The statistics and how the text lines name them. The causes of loss show
// in the line a second only when they happen, so a clean line stays short.
struct sStatistic {
    // Used to read the statistic from the camera and again as its key in the JSON.
    const char* attribute;
    const char* label; // in the text lines
    eEverySecond everySecond;
    bool cause; // in the summary's line of causes, not its line of packets
};
// The place of a row is its index in sStatistics and its value in eStatistic, so rows cannot be
// moved or inserted without changing those too.
constexpr sStatistic kStatistics[] = {
    {"StatPacketsReceived", "received", eEverySecond::Never, false},
    {"StatPacketsMissed", "missed", eEverySecond::Always, false},
    {"StatPacketsErroneous", "erroneous", eEverySecond::Never, false},
    {"StatPacketsRequested", "requested again", eEverySecond::Never, false},
    {"StatPacketsResent", "resent", eEverySecond::Always, false},
    {"StatFramesDropped", "frames dropped", eEverySecond::Never, false},
    {"StatPacketsHostDropped", "dropped by this host", eEverySecond::WhenNonZero, true},
    {"StatPacketsRecovered", "recovered", eEverySecond::WhenNonZero, true},
    {"StatPacketsGivenUp", "given up", eEverySecond::WhenNonZero, true},
    {"StatPacketsLate", "late", eEverySecond::WhenNonZero, true},
    {"StatPacketsDuplicate", "duplicate", eEverySecond::WhenNonZero, true},
    {"StatPacketsReordered", "reordered", eEverySecond::WhenNonZero, true},
    {"StatPacketsWrongSender", "from a wrong sender", eEverySecond::WhenNonZero, true},
};
// Stops the build when a row is added or removed without changing kCount, which would leave the
// table and the value arrays with different lengths.
static_assert(std::size(kStatistics) == sStatistics::kCount);

// The verdict reads statistics by their place in the table.
constexpr bool At(eStatistic which, std::string_view attribute)
{
    // Compares the text, not the pointers, because attribute is converted to a string_view; that
    // also lets it run at compile time.
    return kStatistics[which].attribute == attribute;
}
// Swapping two of these rows would still compile without this check, and the verdict would then
// judge the wrong counts.
static_assert(At(kStatReceived, "StatPacketsReceived") && At(kStatMissed, "StatPacketsMissed") &&
              At(kStatResent, "StatPacketsResent") &&
              At(kStatHostDropped, "StatPacketsHostDropped") &&
              At(kStatRecovered, "StatPacketsRecovered") &&
              At(kStatGivenUp, "StatPacketsGivenUp") &&
              At(kStatWrongSender, "StatPacketsWrongSender"));

// The counts are unsigned, so now must not be below before, or the difference wraps to a huge
// number. From 120 to 150 frames in 1.5 seconds gives 20; an interval of no length gives 0 instead
// of a division by zero.
double PerSecond(uint64_t now, uint64_t before, double seconds)
{
    return seconds > 0 ? static_cast<double>(now - before) / seconds : 0.0;
}

// Three decimals say all a rate measured by a sleeping loop can.
double Rounded(double value)
{
    return std::round(value * 1000) / 1000;
}

// The summary's statistics: the causes of loss, or the other packet counts.
std::string StatisticsText(const sStatistics& s, bool causes)
{
    std::string text;
    // A statistic that was read as 0 is still listed; one that could not be read is skipped. The
    // result may be empty, and the caller then drops the line.
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (s.has[i] && kStatistics[i].cause == causes)
            text += (text.empty() ? "" : ", ") + std::to_string(s.value[i]) + " " +
                    kStatistics[i].label;
    return text;
}

std::string CountsText(const sFrameCounts& c)
{
    std::string text = std::to_string(c.complete) + " complete, " + std::to_string(c.missing) +
                       " missing data, " + std::to_string(c.tooSmall) + " too small, " +
                       std::to_string(c.cancelled) + " cancelled";
    // Mentioned in the text only when it happened; the JSON always carries it as "other".
    if (c.other != 0)
        text += ", " + std::to_string(c.other) + " failed otherwise";
    return text;
}

// The members of a line: its type, the rates and the counts.
void WriteMembers(JsonWriter& json, const char* type, const sInterval& interval)
{
    const sFrameCounts& c = interval.counts;
    json.Key("type").String(type).Key("seconds").Number(Rounded(interval.at));
    // Both rates are taken against interval.before, which the summary leaves as constructed, so
    // the same code yields one second's rate or the average of the run.
    json.Key("framesPerSecond")
        .Number(Rounded(PerSecond(c.complete, interval.before.complete, interval.seconds)));
    // Megabytes are decimal: 90,000,000 bytes in one second are written as 90.
    json.Key("megabytesPerSecond")
        .Number(Rounded(PerSecond(c.bytes, interval.before.bytes, interval.seconds) / 1e6));
    json.Key("frames").BeginObject();
    json.Key("complete").Number(c.complete).Key("missingData").Number(c.missing);
    json.Key("tooSmall").Number(c.tooSmall).Key("cancelled").Number(c.cancelled);
    json.Key("other").Number(c.other).EndObject();
    json.Key("packets").BeginObject();
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (interval.statistics.has[i])
            json.Key(kStatistics[i].attribute).Number(interval.statistics.value[i]);
    json.EndObject();
}

// Frames the library handed back unfilled while the stream ran.
uint64_t Incomplete(const sFrameCounts& c)
{
    // Cancelled frames are left out on purpose; they appear in the summary and in the JSON under
    // their own name.
    return c.missing + c.tooSmall + c.other;
}

// The index i must be the row of the given statistic, since the value is looked up by it.
bool ShowsThisSecond(const sStatistic& statistic, const sStatistics& s, size_t i)
{
    switch (statistic.everySecond) {
    case eEverySecond::Always:
        return s.has[i];
    case eEverySecond::WhenNonZero:
        return s.has[i] && s.value[i] != 0;
    case eEverySecond::Never:
        break;
    }
    return false;
}

// Keeps "not published" apart from "counted 0", a difference the verdict needs and a plain number
// would lose.
std::optional<uint64_t> Statistic(const sStatistics& s, eStatistic which)
{
    return s.has[which] ? std::optional<uint64_t>(s.value[which]) : std::nullopt;
}

// What the stream counted, for the verdict.
sLossVerdict JudgeStream(const sInterval& whole, const sStreamEnd& end)
{
    const sFrameCounts& frames = whole.counts;
    const sStatistics& s = whole.statistics;
    sLossCounts c;
    c.framesComplete = frames.complete;
    c.framesMissingData = frames.missing;
    c.framesTooSmall = frames.tooSmall;
    c.framesFailed = frames.other;
    // Compared by content, so it does not matter which pointer holds the name. The receiver must
    // be set by now; StreamFor does so right after the start.
    c.packetRing = std::string_view(end.receiver) == kPacketRing;
    c.received = Statistic(s, kStatReceived);
    c.missed = Statistic(s, kStatMissed);
    c.resent = Statistic(s, kStatResent);
    c.hostDropped = Statistic(s, kStatHostDropped);
    c.recovered = Statistic(s, kStatRecovered);
    c.givenUp = Statistic(s, kStatGivenUp);
    c.wrongSender = Statistic(s, kStatWrongSender);
    return JudgeLoss(c);
}

} // namespace

sStatistics ReadStatistics(hTcCamera camera)
{
    sStatistics s;
    // A failed read is no error, it just marks the statistic as absent; its value must then not be
    // used.
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        s.has[i] = TcAttrUint32Get(camera, kStatistics[i].attribute, &s.value[i]) == TcErrNone;
    return s;
}

void PrintSecond(const sInterval& interval, bool json)
{
    if (json) {
        // Compact layout, because JSON Lines needs each object on a line of its own.
        JsonWriter writer(JsonWriter::Layout::Compact);
        writer.BeginObject();
        WriteMembers(writer, "second", interval);
        writer.EndObject().Print();
        return;
    }
    const sFrameCounts& c = interval.counts;
    std::printf("%5.1f s  %6.1f frames/s  %7.2f MB/s  frames %llu complete, %llu incomplete",
                interval.at, PerSecond(c.complete, interval.before.complete, interval.seconds),
                PerSecond(c.bytes, interval.before.bytes, interval.seconds) / 1e6,
                static_cast<unsigned long long>(c.complete),
                static_cast<unsigned long long>(Incomplete(c)));
    // These are totals since the start, unlike the rates before them, so a loss stays on the line
    // in later seconds too.
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (ShowsThisSecond(kStatistics[i], interval.statistics, i))
            std::printf(", %u %s", interval.statistics.value[i], kStatistics[i].label);
    std::printf("\n");
    // Without the flush, a reader behind a pipe would get the lines in late blocks instead of one
    // a second.
    std::fflush(stdout);
}

void PrintSummary(const sInterval& whole, const sStreamEnd& end, bool json)
{
    // Worked out before the formats part, so text and JSON give the same sentence.
    const sLossVerdict verdict = JudgeStream(whole, end);
    if (json) {
        JsonWriter writer(JsonWriter::Layout::Compact);
        writer.BeginObject();
        WriteMembers(writer, "summary", whole);
        writer.Key("receiver").String(end.receiver).Key("interrupted").Bool(end.interrupted);
        writer.Key("cameraLost").Bool(end.lost);
        writer.Key("mainCause").String(verdict.cause).Key("verdict").String(verdict.sentence);
        writer.EndObject().Print(); // flushes
        return;
    }
    const sFrameCounts& c = whole.counts;
    std::printf("summary: %.1f s, %llu frames complete (%.1f frames/s, %.2f MB/s)%s\n", whole.at,
                static_cast<unsigned long long>(c.complete),
                PerSecond(c.complete, 0, whole.seconds), PerSecond(c.bytes, 0, whole.seconds) / 1e6,
                end.interrupted ? ", interrupted" : "");
    std::printf("  frames:  %s\n", CountsText(c).c_str());
    // Packets and causes each get a line only if the camera publishes at least one statistic of
    // that kind.
    if (std::string packets = StatisticsText(whole.statistics, false); !packets.empty())
        std::printf("  packets: %s\n", packets.c_str());
    if (std::string causes = StatisticsText(whole.statistics, true); !causes.empty())
        std::printf("  causes:  %s\n", causes.c_str());
    std::printf("  receiver: %s\n", end.receiver);
    std::printf("%s\n", verdict.sentence.c_str());
    std::fflush(stdout);
}

} // namespace cli
