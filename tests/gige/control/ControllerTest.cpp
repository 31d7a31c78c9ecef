// The command controller against a scripted device on loopback.
#include "gige/control/Controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "ScriptedDevice.h"
#include "core/Trace.h"

using namespace std::chrono_literals;

namespace {

const gvcp::Mac kDevice{0x0254, 0x43000001};

struct LossCounter : pTcGigEPnPObserver {
    std::atomic<int> losses{0};
    void OnDeviceLost() override { ++losses; }
};

// Answers every READREG with the given value for each address, WRITEREG
// with the full index.
ScriptedDevice::Responder Registers(uint32_t value)
{
    return [value](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        size_t count = (command.size() - 8) / 4;
        switch (ScriptedDevice::Code(command)) {
        case gvcp::kReadRegCmd: {
            tBytes values;
            for (size_t i = 0; i < count; ++i)
                values.insert(values.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
            return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, values);
        }
        case gvcp::kWriteRegCmd:
            return ScriptedDevice::Ack(0, gvcp::kWriteRegAck, id, {0, 0, 0, uint8_t(count / 2)});
        default:
            return std::nullopt;
        }
    };
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sockaddr_in address = device.Address();
        controller = std::make_unique<cTcGigEController>(cTcGigEController::ModeUnicast, &address,
                                                         kDevice, nullptr, &observer);
        ASSERT_EQ(controller->Status(), 0u);
        ASSERT_EQ(controller->Start(), 0u);
        ASSERT_EQ(controller->WaitStarted(2000), 0u);
        controller->Enable(true);
    }

    uint32_t ReadOne(uint32_t address, tTcStatus& result)
    {
        uint32_t value = 0;
        uint32_t count = 1;
        result = controller->ReadRegisters(&address, &value, count);
        return value;
    }

    ScriptedDevice device;
    LossCounter observer;
    std::unique_ptr<cTcGigEController> controller;
};

} // namespace

TEST_F(ControllerTest, RegisterAndMemoryRoundTrips)
{
    device.SetResponder([](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        if (ScriptedDevice::Code(command) == gvcp::kReadMemCmd)
            return ScriptedDevice::Ack(0, gvcp::kReadMemAck, id, {0, 0, 0xF0, 0, 'T', 'C'});
        return Registers(0x12345678)(command);
    });
    tTcStatus result = 1;
    EXPECT_EQ(ReadOne(0x0A00, result), 0x12345678u);
    EXPECT_EQ(result, 0u);

    uint32_t addresses[3] = {0x10, 0x14, 0x18};
    uint32_t values[3] = {1, 2, 3};
    uint32_t count = 3;
    EXPECT_EQ(controller->WriteRegisters(addresses, values, count), 0u);
    EXPECT_EQ(count, 3u);

    uint8_t memory[2] = {};
    EXPECT_EQ(controller->ReadMemory(0xF000, memory, 2), 0u);
    EXPECT_EQ(memory[0], 'T');

    // Request ids count up from 1 by one per answered command.
    auto sent = device.Received();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(ScriptedDevice::RequestId(sent[0]), 1);
    EXPECT_EQ(ScriptedDevice::RequestId(sent[2]), 3);
}

TEST_F(ControllerTest, ErrorStatusMapsAndDoesNotDeclareLoss)
{
    device.SetResponder([](const tBytes& command) -> std::optional<tBytes> {
        return ScriptedDevice::Ack(0x8004, gvcp::kWriteRegAck, ScriptedDevice::RequestId(command));
    });
    uint32_t address = 0x10, value = 1, count = 1;
    EXPECT_EQ(controller->WriteRegisters(&address, &value, count), TcErrForbidden);
    EXPECT_EQ(observer.losses.load(), 0);
    EXPECT_TRUE(controller->IsRunning());
}

TEST_F(ControllerTest, SilentDeviceIsLostAfterSixTransmissionsOnce)
{
    tTcStatus result = 0;
    auto started = std::chrono::steady_clock::now();
    ReadOne(0x0A00, result);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, TcErrUnplugged);
    EXPECT_EQ(device.ReceivedCount(), 6u); // the first and five resends
    EXPECT_GE(took, 1000ms);               // 200 ms apart
    EXPECT_EQ(observer.losses.load(), 1);
    // A lost device takes no more commands: refused without sending.
    ReadOne(0x0A00, result);
    EXPECT_EQ(result, TcErrCancelled);
    EXPECT_EQ(device.ReceivedCount(), 6u);
    EXPECT_EQ(observer.losses.load(), 1);
}

TEST_F(ControllerTest, StaleOrMalformedAnswersAreIgnoredAndTheCommandResent)
{
    std::atomic<int> seen{0};
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        int attempt = seen++;
        tBytes answer = ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({7}));
        if (attempt == 0)
            return ScriptedDevice::Ack(0, gvcp::kReadRegAck, uint16_t(id + 100), ScriptedDevice::Words({1}));
        if (attempt == 1) {
            answer.push_back(0); // length field one byte short of the datagram
            return answer;
        }
        return answer;
    });
    tTcStatus result = 1;
    EXPECT_EQ(ReadOne(0x0A00, result), 7u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(device.ReceivedCount(), 3u);
    auto sent = device.Received();
    EXPECT_EQ(sent[0], sent[2]); // a resend repeats the same bytes, id included
}

TEST_F(ControllerTest, PacketResendsOvertakeQueuedRegisterTraffic)
{
    // The first read stays unanswered (and is resent) until the test has
    // queued a second read and eleven packet resends behind it.
    std::atomic<bool> answerFirst{false};
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        if (ScriptedDevice::Code(command) != gvcp::kReadRegCmd)
            return std::nullopt;
        if (ScriptedDevice::Word(command, 8) == 0x10 && !answerFirst)
            return std::nullopt;
        return Registers(0)(command);
    });
    controller->SetRetries(50);
    auto firstRead = std::async(std::launch::async, [&] { tTcStatus r; ReadOne(0x10, r); return r; });
    ASSERT_TRUE(device.WaitForCount(1, 2000));
    auto secondRead = std::async(std::launch::async, [&] { tTcStatus r; ReadOne(0x14, r); return r; });
    std::this_thread::sleep_for(50ms); // the second read is queued
    for (uint32_t i = 0; i < 11; ++i)
        ASSERT_EQ(controller->RequestResend(7, i + 1, i + 1), 0u);
    answerFirst = true;
    EXPECT_EQ(firstRead.get(), 0u);
    EXPECT_EQ(secondRead.get(), 0u);

    auto sent = device.Received();
    size_t afterFirst = 0;
    while (afterFirst < sent.size() && ScriptedDevice::Code(sent[afterFirst]) == gvcp::kReadRegCmd &&
           ScriptedDevice::Word(sent[afterFirst], 8) == 0x10)
        ++afterFirst;
    ASSERT_EQ(sent.size(), afterFirst + 12);
    for (size_t i = afterFirst; i < afterFirst + 11; ++i) {
        EXPECT_EQ(ScriptedDevice::Code(sent[i]), gvcp::kPacketResendCmd) << i;
        EXPECT_EQ(sent[i][1], 0x00) << "resends ask for no acknowledgement";
    }
    EXPECT_EQ(ScriptedDevice::Word(sent.back(), 8), 0x14u);
}

namespace {

void CollectLine(const char* line, void* context)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

} // namespace

TEST_F(ControllerTest, HeartbeatSeeingAnotherPrivilegeDeclaresLoss)
{
    std::vector<std::string> lines;
    device.SetResponder(Registers(0)); // CCP reads 0
    controller->SetExpectedPrivilege(2);
    TcSetTraceSink(&CollectLine, &lines);
    controller->SetHeartbeatTimeout(2700); // heartbeat every 200 ms
    for (int i = 0; i < 300 && observer.losses == 0; ++i)
        std::this_thread::sleep_for(10ms);
    TcSetTraceSink(nullptr, nullptr);
    EXPECT_EQ(observer.losses.load(), 1);
    bool traced = false;
    for (const std::string& line : lines)
        traced |= line == "Tc<T> (0x43000001) CCP isn't what's expected (2 vs 0)\n";
    EXPECT_TRUE(traced);
    auto sent = device.Received();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(ScriptedDevice::Word(sent[0], 8), gvcp::reg::kControlPrivilege);
}

TEST_F(ControllerTest, HeartbeatStopsAtTimeoutZeroAndRunsAgainAfter)
{
    device.SetResponder(Registers(2));
    controller->SetExpectedPrivilege(2);
    controller->SetHeartbeatTimeout(2700);
    ASSERT_TRUE(device.WaitForCount(2, 3000));
    controller->SetHeartbeatTimeout(0);
    std::this_thread::sleep_for(100ms);
    size_t stopped = device.ReceivedCount();
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(device.ReceivedCount(), stopped);
    controller->SetHeartbeatTimeout(2700);
    EXPECT_TRUE(device.WaitForCount(stopped + 2, 3000));
    EXPECT_EQ(observer.losses.load(), 0);
}

TEST_F(ControllerTest, StoppingCompletesAWaitingCaller)
{
    auto read = std::async(std::launch::async, [&] { tTcStatus r; ReadOne(0x10, r); return r; });
    ASSERT_TRUE(device.WaitForCount(1, 2000));
    controller->Stop(); // while the read waits
    EXPECT_EQ(controller->Wait(5000), 0u);
    EXPECT_EQ(read.get(), TcErrUnplugged);
}

TEST(ControllerSettings, HeartbeatArithmetic)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(9);
    auto make = [&] {
        return std::make_unique<cTcGigEController>(cTcGigEController::ModeUnicast, &address, kDevice,
                                                   nullptr, nullptr);
    };

    auto controller = make(); // not started: settings only
    EXPECT_EQ(controller->SetHeartbeatTimeout(6000), 6000u);
    EXPECT_EQ(controller->HeartbeatInterval(), 3500u);
    EXPECT_EQ(controller->SetHeartbeatInterval(100000), 3500u);
    EXPECT_EQ(controller->SetHeartbeatInterval(10), 200u);

    controller = make();
    controller->SetHeartbeatTimeout(3000);
    controller->SetRetries(10);
    EXPECT_EQ(controller->HeartbeatInterval(), 200u);
    EXPECT_EQ(controller->HeartbeatTimeout(), 3700u);

    controller = make(); // the bare open
    EXPECT_EQ(controller->SetHeartbeatTimeout(600), 2700u);
    controller->SetRetries(2);
    EXPECT_EQ(controller->HeartbeatInterval(), 800u);

    controller = make(); // a shorter timeout pulls a longer interval in
    controller->SetHeartbeatTimeout(6000);
    controller->SetHeartbeatTimeout(4000);
    EXPECT_EQ(controller->HeartbeatInterval(), 1500u);
    EXPECT_EQ(controller->SetHeartbeatTimeout(0), 0u);
}
