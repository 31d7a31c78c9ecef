/*
 * Turns the counters of a capture into one cause and one sentence of advice. JudgeLoss looks at
 * the frames first: none handed back, all complete, or some incomplete. For incomplete ones it
 * considers the buffer size, then the largest packet counter, and last the bare number of frames.
 * The functions before it word the verdicts. Packet counters are optional, and one that is absent
 * counts as 0 unless another stands in for it.
 */
#include "LossVerdict.h"

#include <algorithm>
#include <initializer_list>

namespace cli {

namespace {

// "1 packet was" or "2,310 packets were".
std::string Counted(uint64_t count, const char* noun)
{
    return Thousands(count) + " " + noun + (count == 1 ? " was" : "s were");
}

// Leaves out the verb, for sentences that put other words between the noun and its verb.
std::string Plural(uint64_t count, const char* noun)
{
    return Thousands(count) + " " + noun + (count == 1 ? "" : "s");
}

sLossVerdict NoPackets()
{
    return {"noPackets",
            "No packets arrived from the camera: a firewall, reverse-path filtering (rp_filter) "
            "or the camera's stream destination keeps them away; run tessra doctor to find "
            "which."};
}

sLossVerdict WrongSender(uint64_t datagrams)
{
    return {"wrongSender",
            Plural(datagrams, "datagram") + " from another address than the camera's " +
                (datagrams == 1 ? "was" : "were") +
                " dropped: another device sends to the stream port; find it and stop it."};
}

sLossVerdict NoFrameQueued(uint64_t packets)
{
    return {"noFrameQueued",
            Plural(packets, "packet") +
                " arrived but no frame was handed back: no frame was queued to take the images; "
                "queue frames before acquisition starts and again as each one is done."};
}

sLossVerdict TooSmall(uint64_t frames)
{
    return {"bufferTooSmall",
            Counted(frames, "frame") +
                " handed back because the image did not fit the buffer: the image size changed "
                "while streaming; start the stream again after changing the geometry or pixel "
                "format."};
}

// The same loss has two remedies, so packetRing picks both the code and the advice.
sLossVerdict HostDropped(uint64_t packets, bool packetRing)
{
    if (packetRing)
        return {"packetRingFull",
                Counted(packets, "packet") +
                    " dropped by this host because the packet ring was full: frames are handed "
                    "back too slowly or the CPU is too busy; return frames sooner or free the "
                    "CPU."};
    return {"socketBufferFull",
            Counted(packets, "packet") +
                " dropped by this host because the receive buffer was full: raise "
                "net.core.rmem_max to 16 MiB (sysctl -w net.core.rmem_max=16777216), or let the "
                "library use the packet ring (CAP_NET_RAW)."};
}

// Follows a colon in both lostOnWire verdicts, hence the lower-case start.
constexpr const char* kWireFix = "the cable, a switch or the link's load; share the link with "
                                 "tessra plan, lower the frame rate, or check the cable.";

sLossVerdict LostOnWire(uint64_t packets)
{
    return {"lostOnWire", Counted(packets, "packet") +
                              " lost on the wire and not recovered by resend: " + kWireFix};
}

sLossVerdict IncompleteFrames(uint64_t frames)
{
    return {"lostOnWire", Plural(frames, "frame") +
                              " arrived incomplete, their packets lost on the wire: " + kWireFix};
}

// Reached when every frame is complete, so packets lost but recovered still give the code "none".
sLossVerdict Clean(const sLossCounts& c)
{
    // A counted recovered is used even when it is 0; resent stands in just when recovered is
    // absent.
    const uint64_t recovered = c.recovered.value_or(c.resent.value_or(0));
    std::string sentence = "All " + Thousands(c.framesComplete) + " frames arrived complete; ";
    if (recovered == 0)
        sentence += "no packet was lost.";
    else
        sentence += Plural(recovered, "packet") + " lost on the wire " +
                    (recovered == 1 ? "was" : "were") + " recovered by resend.";
    return {"none", sentence};
}

// Among the causes counted in packets, the one that lost the most; the
// earlier wins a tie. Empty when none lost any.
std::optional<sLossVerdict> LargestPacketCause(const sLossCounts& c)
{
    const uint64_t givenUp = c.givenUp.value_or(c.missed.value_or(0));
    const uint64_t dropped = c.hostDropped.value_or(0);
    const uint64_t stranger = c.wrongSender.value_or(0);
    const uint64_t largest = std::max({dropped, givenUp, stranger});
    if (largest == 0)
        return std::nullopt;
    // The order of these tests settles ties: with 5 dropped, 5 given up and 2 from a stranger,
    // HostDropped is returned.
    if (dropped == largest)
        return HostDropped(dropped, c.packetRing);
    if (givenUp == largest)
        return LostOnWire(givenUp);
    return WrongSender(stranger);
}

} // namespace

std::string Thousands(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right, so the digits still to be split do not move: 1234567 becomes
    // 1234,567 with at = 7, then 1,234,567 with at = 4, and at = 1 ends the loop.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

sLossVerdict JudgeLoss(const sLossCounts& c)
{
    const uint64_t incomplete = c.framesMissingData + c.framesTooSmall + c.framesFailed;
    const uint64_t received = c.received.value_or(0);
    // No frame came back at all, so packets decide: any received ones point to missing frames in
    // the queue, even if strangers sent datagrams too.
    if (c.framesComplete + incomplete == 0) {
        if (received != 0)
            return NoFrameQueued(received);
        if (c.wrongSender.value_or(0) != 0)
            return WrongSender(*c.wrongSender);
        return NoPackets();
    }
    if (incomplete == 0)
        return Clean(c);
    // The buffer is blamed when it explains at least half of the incomplete frames: 3 too small
    // against 2 with missing data and 1 failed is 3 >= 3.
    if (c.framesTooSmall >= c.framesMissingData + c.framesFailed)
        return TooSmall(c.framesTooSmall);
    if (std::optional<sLossVerdict> cause = LargestPacketCause(c))
        return *cause;
    // No packet counter explains the loss, so frames are counted instead. The sum is at least 1,
    // since framesTooSmall was below it.
    return IncompleteFrames(c.framesMissingData + c.framesFailed);
}

} // namespace cli
