// The assembler's test bench: frames with buffers of exact size (so that
// AddressSanitizer sees any write past them), a resend sink that records,
// and the packets of tests fed in one by one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GvspEncoder.h"
#include "gige/stream/Assembler.h"

struct sRequest {
    uint16_t block;
    uint32_t first;
    uint32_t last;
    bool operator==(const sRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const sRequest& request)
{
    return out << "{" << request.block << ", " << request.first << ", " << request.last << "}";
}

struct RecordingSink : pTcResendSink {
    std::vector<sRequest> requests;
    void RequestResend(uint16_t block, uint32_t first, uint32_t last) override
    {
        requests.push_back({block, first, last});
    }
};

// The reorder window's time, moved by hand.
struct FakeClock : pTcStreamClock {
    tTime now = tTime{} + std::chrono::hours(1);
    tTime Now() override { return now; }
};

constexpr uint8_t kUntouched = 0xEE;
constexpr uint32_t kNotFinished = 0xFFFF;

struct TestFrame {
    explicit TestFrame(uint32_t size) : buffer(size, kUntouched)
    {
        frame.ImageBuffer = buffer.data();
        frame.ImageBufferSize = size;
        frame.Status = kNotFinished;
    }
    std::vector<uint8_t> buffer;
    sTcFrame frame{};
};

class AssemblerBench : public testing::Test {
protected:
    static constexpr uint32_t kPacketSize = 100; // 64 image bytes per data packet
    static constexpr uint32_t kPayload = 64;
    static constexpr uint32_t kImageBytes = 32 * 32; // the encoder's default image
    static constexpr uint32_t kTrailerId = kImageBytes / kPayload + 1;

    void SetUp() override { Make(); }

    void Make(bool resend = true, uint32_t sensorWidth = 1280, uint32_t sensorHeight = 1024)
    {
        sTcAssemblySetup setup{resend, kPacketSize, sensorWidth, sensorHeight, &clock};
        assembler = std::make_unique<cTcGvspAssembler>(pending, done, sink, setup);
    }

    void Queue(TestFrame& frame, uint32_t slot = 0)
    {
        ASSERT_EQ(pending.Push(&frame.frame, slot).Code(), 0u);
    }
    void Feed(const gvsptest::tBytes& packet)
    {
        assembler->Packet(packet.data(), static_cast<uint32_t>(packet.size()));
    }
    void Feed(const std::vector<gvsptest::tBytes>& packets)
    {
        for (const gvsptest::tBytes& packet : packets)
            Feed(packet);
    }
    // Packets of an image by packet id, in the order given.
    void Feed(const std::vector<gvsptest::tBytes>& image, const std::vector<uint32_t>& ids)
    {
        for (uint32_t id : ids)
            Feed(image.at(id));
    }
    void Scans(int count)
    {
        for (int i = 0; i < count; ++i)
            assembler->OnScan();
    }
    // The next finished frame, nullptr when none is.
    sTcFrame* TakeDone()
    {
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        return done.Pop(frame, slot, false).Ok() ? frame : nullptr;
    }
    const sTcStreamStats& Stats() const { return assembler->Stats(); }

    static std::vector<uint32_t> Ids(uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    }
    static std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts)
    {
        std::vector<uint32_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    cTcFrameQueue pending;
    cTcFrameQueue done;
    RecordingSink sink;
    FakeClock clock;
    std::unique_ptr<cTcGvspAssembler> assembler;
};
