// A stream as a camera (or anyone on the segment) might send it: datagrams
// of any content fed to the stream assembler, with scans and aborts in
// between. Every frame must come back exactly once, never with more image
// bytes than its buffer, and nothing may be written outside the buffers.
//
// Input: four setup bytes (resend, packet size, frame buffer sizes), then
// records, each led by an operation byte:
//   0: a raw datagram: two bytes of length, then that many bytes;
//   1: a well-formed packet built from the next four bytes (block ids near
//      the wrap, any format, small packet ids, leaders of small geometry),
//      so that the rules are reached far more often than by chance;
//   2: a scan; 3: an abort.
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

void Feed(cTcGvspAssembler& assembler, const std::vector<uint8_t>& datagram)
{
    // A copy of exact size, so that a read past the datagram is seen.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[datagram.size()]);
    for (size_t i = 0; i < datagram.size(); ++i)
        copy[i] = datagram[i];
    assembler.Packet(copy.get(), static_cast<uint32_t>(datagram.size()));
}

size_t FeedRaw(cTcGvspAssembler& assembler, const uint8_t* data, size_t size, size_t at)
{
    if (at + 2 > size)
        return size;
    size_t length = size_t{data[at]} << 8 | data[at + 1];
    at += 2;
    if (length > size - at)
        length = size - at;
    Feed(assembler, std::vector<uint8_t>(data + at, data + at + length));
    return at + length;
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

size_t FeedBuilt(cTcGvspAssembler& assembler, const uint8_t* data, size_t size, size_t at,
                 uint32_t payloadWords)
{
    if (at + 4 > size)
        return size;
    auto block = static_cast<uint16_t>((65530u + data[at] % 40u) % 65535u + 1u);
    uint8_t format = static_cast<uint8_t>(1 + data[at + 1] % 4);
    uint32_t packetId = data[at + 2];
    uint8_t shape = data[at + 3];
    std::vector<uint8_t> datagram{
        0, 0, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block), format,
        0, 0, static_cast<uint8_t>(packetId)};
    if (format == 1) {
        Put32(datagram, 0x00000001);
        Put32(datagram, 0);
        Put32(datagram, shape);
        Put32(datagram, shape & 0x80 ? 0x02180014 : 0x01080001);
        Put32(datagram, 1u + (shape & 0x0F) * 4u);
        Put32(datagram, 1u + (shape >> 4) * 4u);
        Put32(datagram, 0);
        Put32(datagram, 0);
    } else {
        datagram.resize(datagram.size() + payloadWords * 4, shape);
    }
    Feed(assembler, datagram);
    return at + 4;
}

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
        buffers.emplace_back(new uint8_t[bufferSize]);
        frames[i].ImageBuffer = buffers.back().get();
        frames[i].ImageBufferSize = bufferSize;
        if (pending.Push(&frames[i], i).Failed())
            abort();
    }

    size_t at = 4;
    while (at < size) {
        uint8_t operation = data[at++];
        switch (operation % 4) {
        case 0:
            at = FeedRaw(assembler, data, size, at);
            break;
        case 1:
            at = FeedBuilt(assembler, data, size, at, operation >> 2);
            break;
        case 2:
            assembler.OnScan();
            break;
        default:
            assembler.AbortAll();
            break;
        }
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
