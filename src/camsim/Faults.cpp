/*
 * Turns one line of text into a change to a Faults struct. The first word picks the setting and
 * the next one, where needed, is its value; words after that are ignored. Nothing here locks, so a
 * caller that shares the struct between threads must hold its own mutex.
 */
#include "Faults.h"

#include <cstdlib>
#include <sstream>

namespace camsim {

namespace {
bool parseRatio(std::istringstream& in, double& out, std::string& error)
{
    std::string text;
    in >> text;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod ends at the NUL of an empty text too, so emptiness is tested apart. The negated range
    // also refuses "nan", which fails both comparisons.
    if (text.empty() || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
        error = "ratio must be between 0 and 1";
        return false;
    }
    out = v;
    return true;
}
} // namespace

bool applyFault(const std::string& line, Faults& f, std::string& error)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "drop-ratio")
        return parseRatio(in, f.dropRatio, error);
    if (verb == "drop-leaders")
        return parseRatio(in, f.dropLeaders, error);
    if (verb == "drop-trailers")
        return parseRatio(in, f.dropTrailers, error);
    if (verb == "duplicate")
        return parseRatio(in, f.duplicate, error);
    if (verb == "reorder")
        return parseRatio(in, f.reorder, error);
    if (verb == "drop-packets") {
        std::string list;
        in >> list;
        // Each command replaces the whole list, so a bare "drop-packets" empties it.
        f.dropPackets.clear();
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            char* end = nullptr;
            const unsigned long id = std::strtoul(item.c_str(), &end, 10);
            if (item.empty() || *end != '\0' || id > 0xFFFFFF) {
                error = "bad packet id '" + item + "'";
                return false;
            }
            f.dropPackets.insert(static_cast<std::uint32_t>(id));
        }
        return true;
    }
    if (verb == "unplug" || verb == "replug") {
        f.unplugged = verb == "unplug";
        return true;
    }
    if (verb == "delay") {
        // Stays -1 when no value follows, so a bare "delay" fails the range check.
        long ms = -1;
        in >> ms;
        if (ms < 0 || ms > 60000) {
            error = "delay must be 0 to 60000 ms";
            return false;
        }
        f.answerDelayMs = static_cast<std::uint32_t>(ms);
        return true;
    }
    if (verb == "clear") {
        // The defaults include being plugged in, so this also undoes "unplug".
        f = Faults{};
        return true;
    }
    error = "unknown command '" + verb + "'";
    return false;
}

} // namespace camsim
