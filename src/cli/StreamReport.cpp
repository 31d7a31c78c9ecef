#include "StreamReport.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Json.h"

namespace cli {

namespace {

// The statistics and how the text lines name them.
struct sStatistic {
    const char* attribute;
    const char* label; // in the text lines
    bool everySecond;  // in the line a second too, not only in the summary
};
constexpr sStatistic kStatistics[] = {
    {"StatPacketsReceived", "received", false},
    {"StatPacketsMissed", "missed", true},
    {"StatPacketsErroneous", "erroneous", false},
    {"StatPacketsRequested", "requested again", false},
    {"StatPacketsResent", "resent", true},
    {"StatFramesDropped", "frames dropped", false},
};
static_assert(std::size(kStatistics) == sStatistics::kCount);

double PerSecond(uint64_t now, uint64_t before, double seconds)
{
    return seconds > 0 ? static_cast<double>(now - before) / seconds : 0.0;
}

// Three decimals say all a rate measured by a sleeping loop can.
double Rounded(double value)
{
    return std::round(value * 1000) / 1000;
}

std::string StatisticsText(const sStatistics& s)
{
    std::string text;
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (s.has[i])
            text += (text.empty() ? "" : ", ") + std::to_string(s.value[i]) + " " +
                    kStatistics[i].label;
    return text;
}

std::string CountsText(const sFrameCounts& c)
{
    std::string text = std::to_string(c.complete) + " complete, " + std::to_string(c.missing) +
                       " missing data, " + std::to_string(c.tooSmall) + " too small, " +
                       std::to_string(c.cancelled) + " cancelled";
    if (c.other != 0)
        text += ", " + std::to_string(c.other) + " failed otherwise";
    return text;
}

// The members of a line: its type, the rates and the counts.
void WriteMembers(JsonWriter& json, const char* type, const sInterval& interval)
{
    const sFrameCounts& c = interval.counts;
    json.Key("type").String(type).Key("seconds").Number(Rounded(interval.at));
    json.Key("framesPerSecond")
        .Number(Rounded(PerSecond(c.complete, interval.before.complete, interval.seconds)));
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
    return c.missing + c.tooSmall + c.other;
}

} // namespace

sStatistics ReadStatistics(hTcCamera camera)
{
    sStatistics s;
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        s.has[i] = TcAttrUint32Get(camera, kStatistics[i].attribute, &s.value[i]) == TcErrNone;
    return s;
}

void PrintSecond(const sInterval& interval, bool json)
{
    if (json) {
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
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (kStatistics[i].everySecond && interval.statistics.has[i])
            std::printf(", %u %s", interval.statistics.value[i], kStatistics[i].label);
    std::printf("\n");
    std::fflush(stdout);
}

void PrintSummary(const sInterval& whole, const sStreamEnd& end, bool json)
{
    if (json) {
        JsonWriter writer(JsonWriter::Layout::Compact);
        writer.BeginObject();
        WriteMembers(writer, "summary", whole);
        writer.Key("receiver").String(end.receiver).Key("interrupted").Bool(end.interrupted);
        writer.Key("cameraLost").Bool(end.lost).EndObject().Print(); // flushes
        return;
    }
    const sFrameCounts& c = whole.counts;
    std::printf("summary: %.1f s, %llu frames complete (%.1f frames/s, %.2f MB/s)%s\n", whole.at,
                static_cast<unsigned long long>(c.complete),
                PerSecond(c.complete, 0, whole.seconds), PerSecond(c.bytes, 0, whole.seconds) / 1e6,
                end.interrupted ? ", interrupted" : "");
    std::printf("  frames:  %s\n", CountsText(c).c_str());
    if (std::string packets = StatisticsText(whole.statistics); !packets.empty())
        std::printf("  packets: %s\n", packets.c_str());
    std::printf("  receiver: %s\n", end.receiver);
    std::fflush(stdout);
}

} // namespace cli
