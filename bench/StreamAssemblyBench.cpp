// What the packet rules cost per stream datagram: full images (1280 x 1024
// Mono8, 1500-byte packets) fed to the assembler, against copying the same
// payloads to their offsets with nothing else done. Sockets are left out:
// both sides of a real receiver pay for them alike.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gige/stream/Assembler.h"

namespace {

constexpr uint32_t kPacketSize = 1500;
constexpr uint32_t kPayload = kPacketSize - 36;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 1024;
constexpr uint32_t kImageBytes = kWidth * kHeight;
constexpr uint32_t kDataPackets = (kImageBytes + kPayload - 1) / kPayload;

struct NoResend : pTcResendSink {
    void RequestResend(uint16_t, uint32_t, uint32_t) override {}
};

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> Packet(uint16_t block, uint8_t format, uint32_t id, uint32_t payload)
{
    std::vector<uint8_t> out;
    Put(out, 0, 2);
    Put(out, block, 2);
    Put(out, format, 1);
    Put(out, id, 3);
    out.resize(out.size() + payload, 0x5A);
    return out;
}

// One image's datagrams for a block id.
std::vector<std::vector<uint8_t>> Image(uint16_t block)
{
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> leader = Packet(block, 1, 0, 0);
    for (uint32_t value : {0u, 0u, 0u, 0x01080001u, kWidth, kHeight, 0u, 0u})
        Put(leader, value, 4);
    packets.push_back(leader);
    for (uint32_t id = 1; id <= kDataPackets; ++id) {
        uint32_t left = kImageBytes - (id - 1) * kPayload;
        packets.push_back(Packet(block, 3, id, left < kPayload ? left : kPayload));
    }
    packets.push_back(Packet(block, 2, kDataPackets + 1, 8));
    return packets;
}

// Every image is a new block, as in a stream: the packets of one image
// get the next block id before each round, on both sides alike.
void Renumber(std::vector<std::vector<uint8_t>>& image, uint16_t& block)
{
    block = static_cast<uint16_t>(block % 65535 + 1);
    for (std::vector<uint8_t>& packet : image) {
        packet[2] = static_cast<uint8_t>(block >> 8);
        packet[3] = static_cast<uint8_t>(block);
    }
}

void Baseline(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> image = Image(1);
    std::vector<uint8_t> buffer(kImageBytes);
    uint16_t block = 0;
    for (auto _ : state) {
        Renumber(image, block);
        for (uint32_t id = 1; id <= kDataPackets; ++id) {
            const std::vector<uint8_t>& packet = image[id];
            memcpy(buffer.data() + uint64_t{id - 1} * kPayload, packet.data() + 8,
                   packet.size() - 8);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * (kDataPackets + 2));
}

void Assembler(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> image = Image(1);
    cTcFrameQueue pending, done;
    NoResend sink;
    cTcGvspAssembler assembler(pending, done, sink, {true, kPacketSize, kWidth, kHeight});
    std::vector<uint8_t> buffer(kImageBytes);
    sTcFrame frame{};
    frame.ImageBuffer = buffer.data();
    frame.ImageBufferSize = kImageBytes;
    uint16_t block = 0;
    for (auto _ : state) {
        Renumber(image, block);
        if (pending.Push(&frame, 0).Failed())
            state.SkipWithError("pending queue full");
        for (const std::vector<uint8_t>& packet : image)
            assembler.Packet(packet.data(), static_cast<uint32_t>(packet.size()));
        sTcFrame* finished = nullptr;
        uint32_t slot = 0;
        if (done.Pop(finished, slot, false).Failed() || finished->Status != 0)
            state.SkipWithError("image not completed");
    }
    state.SetItemsProcessed(state.iterations() * (kDataPackets + 2));
}

} // namespace

BENCHMARK(Baseline)->Name("StreamImage/Baseline");
BENCHMARK(Assembler)->Name("StreamImage/Assembler");
