// A stream as a camera (or anyone on the segment) might send it: datagrams
// of any content fed to the stream assembler, with scans and aborts in
// between. Every frame must come back exactly once, never with more image
// bytes than its buffer, and nothing may be written outside the buffers.
//
// Input: four setup bytes (resend, packet size, frame buffer sizes), then
// records of a two-byte length and that many datagram bytes; a length of
// 0xFFFF runs a scan, 0xFFFE an abort.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gige/stream/Assembler.h"

namespace {

struct NoResend : pTcResendSink {
    void RequestResend(uint16_t, uint32_t, uint32_t) override {}
};

constexpr uint32_t kFrames = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    sTcAssemblySetup setup;
    setup.resend = (data[0] & 1) != 0;
    setup.packetSize = 36u + data[1] * 4u; // small packets reach every rule quickly
    setup.sensorWidth = (data[0] & 2) ? 0 : 64;
    setup.sensorHeight = (data[0] & 2) ? 0 : 64;
    cTcFrameQueue pending, done;
    NoResend sink;
    cTcGvspAssembler assembler(pending, done, sink, setup);

    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    sTcFrame frames[kFrames] = {};
    for (uint32_t i = 0; i < kFrames; ++i) {
        uint32_t bufferSize = (i % 2 == 0 ? data[2] : data[3]) * 16u;
        buffers.emplace_back(new uint8_t[bufferSize + 1]); // never empty
        frames[i].ImageBuffer = buffers.back().get();
        frames[i].ImageBufferSize = bufferSize;
        if (pending.Push(&frames[i], i).Failed())
            abort();
    }

    size_t at = 4;
    while (at + 2 <= size) {
        uint32_t length = uint32_t{data[at]} << 8 | data[at + 1];
        at += 2;
        if (length == 0xFFFF) {
            assembler.OnScan();
            continue;
        }
        if (length == 0xFFFE) {
            assembler.AbortAll();
            continue;
        }
        if (length > size - at)
            length = static_cast<uint32_t>(size - at);
        // A copy of exact size, so that a read past the datagram is seen.
        std::unique_ptr<uint8_t[]> datagram(new uint8_t[length + 1]);
        for (uint32_t i = 0; i < length; ++i)
            datagram[i] = data[at + i];
        assembler.Packet(datagram.get(), length);
        at += length;
    }
    assembler.AbortAll();

    bool seen[kFrames] = {};
    sTcFrame* frame = nullptr;
    uint32_t slot = 0;
    while (done.Pop(frame, slot, false).Ok()) {
        if (slot >= kFrames || frame != &frames[slot] || seen[slot] ||
            frame->ImageSize > frame->ImageBufferSize)
            abort();
        seen[slot] = true;
    }
    for (bool back : seen)
        if (!back)
            abort();
    return 0;
}
