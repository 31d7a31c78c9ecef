// The command controller against a scripted device on loopback.
#include "gige/control/Controller.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedDevice.h"
#include "core/Trace.h"
#include "support/PrivateNetwork.h"

using namespace std::chrono_literals;

namespace {

// The upper 16 and lower 32 bits of the address. The lower word reappears in the trace line that
// the heartbeat loss test looks for.
const gvcp::Mac kDevice{0x0254, 0x43000001};

// Counts loss reports. The counter is atomic because a test polls it while the controller may be
// reporting from its own thread.
struct LossCounter : pTcGigEPnPObserver {
    std::atomic<int> losses{0};
    void OnDeviceLost() override { ++losses; }
};

// Answers every READREG with the given value for each address, WRITEREG
// with the full index.
ScriptedDevice::Responder Registers(uint32_t value)
{
    // The value is captured by copy, so the responder can outlive this call.
    return [value](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        // What follows the 8-byte header is counted in 32-bit words: one address per register in a
        // read, an address and a value per register in a write.
        size_t count = (command.size() - 8) / 4;
        switch (ScriptedDevice::Code(command)) {
        case gvcp::kReadRegCmd: {
            tBytes values;
            // Values go out high byte first: 0x12345678 becomes 12 34 56 78.
            for (size_t i = 0; i < count; ++i)
                values.insert(values.end(), {uint8_t(value >> 24), uint8_t(value >> 16),
                                             uint8_t(value >> 8), uint8_t(value)});
            return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, values);
        }
        case gvcp::kWriteRegCmd:
            // Two words make one written register. A write of three carries 24 bytes after the
            // header, so count is 6 and the index 3.
            return ScriptedDevice::Ack(0, gvcp::kWriteRegAck, id, {0, 0, 0, uint8_t(count / 2)});
        default:
            // Nothing is sent back, which the controller sees as a lost datagram.
            return std::nullopt;
        }
    };
}

// Runs a unicast controller against a scripted device that stays silent until a test sets a
// responder. Members are destroyed in reverse order, so the controller goes before the observer
// and the device it works with.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sockaddr_in address = device.Address();
        controller = std::make_unique<cTcGigEController>(cTcGigEController::ModeUnicast, &address,
                                                         kDevice, nullptr, &observer);
        ASSERT_EQ(controller->Status(), 0u);
        ASSERT_EQ(controller->Start(), 0u);
        // Bounded, so that a controller that does not come up fails the test and does not hang it.
        ASSERT_EQ(controller->WaitStarted(2000), 0u);
        controller->Enable(true);
    }

    // Reads one register. The outcome has to travel through result, because the returned value
    // alone can't tell a register holding 0 from a failed read.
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
        // A memory acknowledge begins with the four address bytes, here 0xF000; only the T and the
        // C after them are data.
        if (ScriptedDevice::Code(command) == gvcp::kReadMemCmd)
            return ScriptedDevice::Ack(0, gvcp::kReadMemAck, id, {0, 0, 0xF0, 0, 'T', 'C'});
        return Registers(0x12345678)(command);
    });
    tTcStatus result = tTcStatus::InternalFault; // until the call answers
    EXPECT_EQ(ReadOne(0x0A00, result), 0x12345678u);
    EXPECT_EQ(result, 0u);

    uint32_t addresses[3] = {0x10, 0x14, 0x18};
    uint32_t values[3] = {1, 2, 3};
    uint32_t count = 3;
    EXPECT_EQ(controller->WriteRegisters(addresses, values, count), 0u);
    // The count goes in as the number of registers to write and comes back as the number written,
    // taken from the index in the acknowledge.
    EXPECT_EQ(count, 3u);

    uint8_t memory[2] = {};
    EXPECT_EQ(controller->ReadMemory(0xF000, memory, 2), 0u);
    EXPECT_EQ(memory[0], 'T');

    // Request ids count up from 1 by one per answered command.
    auto sent = device.Received();
    // Three calls made three datagrams, so nothing was resent and the ids belong to separate
    // commands.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(ScriptedDevice::RequestId(sent[0]), 1);
    EXPECT_EQ(ScriptedDevice::RequestId(sent[2]), 3);
}

// An error status is still an answer and proves the device alive, so only this call fails: no loss
// is reported and the controller keeps running.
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
    tTcStatus result;
    auto started = std::chrono::steady_clock::now();
    // No responder is set, so the device records the command each time and answers none of them.
    ReadOne(0x0A00, result);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, TcErrUnplugged);
    EXPECT_EQ(device.ReceivedCount(), 6u); // the first and five resends
    // Six transmissions have five gaps of 200 ms between them, which makes 1000 ms before any wait
    // that follows the last one.
    EXPECT_GE(took, 1000ms);               // 200 ms apart
    EXPECT_EQ(observer.losses.load(), 1);
    // A lost device takes no more commands: refused without sending.
    ReadOne(0x0A00, result);
    // Cancelled, not unplugged: a caller can tell a refused command from the one that found the
    // device gone.
    EXPECT_EQ(result, TcErrCancelled);
    EXPECT_EQ(device.ReceivedCount(), 6u);
    EXPECT_EQ(observer.losses.load(), 1);
}

TEST_F(ControllerTest, StaleOrMalformedAnswersAreIgnoredAndTheCommandResent)
{
    std::atomic<int> seen{0};
    // Attempt 0 is answered under a foreign request id, attempt 1 with a datagram longer than its
    // length field says, and attempt 2 properly. The first two must each cost one resend, which
    // makes three transmissions.
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        int attempt = seen++;
        tBytes answer = ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({7}));
        if (attempt == 0)
            return ScriptedDevice::Ack(0, gvcp::kReadRegAck, uint16_t(id + 100),
                                       ScriptedDevice::Words({1}));
        if (attempt == 1) {
            answer.push_back(0); // length field one byte short of the datagram
            return answer;
        }
        return answer;
    });
    tTcStatus result = tTcStatus::InternalFault; // until the call answers
    // 7 and not 1: the value that came under the foreign id was not taken.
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
        // Offset 8 is the first word after the header, which in a register read is the address.
        if (ScriptedDevice::Word(command, 8) == 0x10 && !answerFirst)
            return std::nullopt;
        return Registers(0)(command);
    });
    // With the usual five resends the first read would be given up after about 1.2 s. Fifty leave
    // ample time to fill the queue behind it.
    controller->SetRetries(50);
    auto firstRead = std::async(std::launch::async, [&] {
        tTcStatus r;
        ReadOne(0x10, r);
        return r;
    });
    // The first read must be on the wire before the second is issued, or the second might become
    // the command in progress.
    ASSERT_TRUE(device.WaitForCount(1, 2000));
    auto secondRead = std::async(std::launch::async, [&] {
        tTcStatus r;
        ReadOne(0x14, r);
        return r;
    });
    std::this_thread::sleep_for(50ms); // the second read is queued
    // These calls return while the first read still occupies the channel, so a resend request is
    // queued without waiting for its turn.
    for (uint32_t i = 0; i < 11; ++i)
        ASSERT_EQ(controller->RequestResend(7, i + 1, i + 1), 0u);
    // Only from here on can the first read finish: its next transmission gets the answer.
    answerFirst = true;
    EXPECT_EQ(firstRead.get(), 0u);
    EXPECT_EQ(secondRead.get(), 0u);

    auto sent = device.Received();
    // How often the first read was resent depends on timing, so its transmissions are skipped to
    // find where the queued commands start.
    size_t afterFirst = 0;
    while (afterFirst < sent.size() &&
           ScriptedDevice::Code(sent[afterFirst]) == gvcp::kReadRegCmd &&
           ScriptedDevice::Word(sent[afterFirst], 8) == 0x10)
        ++afterFirst;
    // Eleven packet resends and the second read make 12, so none of the queued commands was sent
    // twice.
    ASSERT_EQ(sent.size(), afterFirst + 12);
    for (size_t i = afterFirst; i < afterFirst + 11; ++i) {
        EXPECT_EQ(ScriptedDevice::Code(sent[i]), gvcp::kPacketResendCmd) << i;
        // The responder stays silent on resends. As they ask for no acknowledgement, that silence
        // neither delays the queue nor counts as a lost device.
        EXPECT_EQ(sent[i][1], 0x00) << "resends ask for no acknowledgement";
    }
    // The second read was queued before the resends and still leaves after them.
    EXPECT_EQ(ScriptedDevice::Word(sent.back(), 8), 0x14u);
}

// The resend timer of an answered command is left running: the next
// command, sent at once, must still be resent 200 ms after its own send.
TEST_F(ControllerTest, ACommandRightAfterAnAnsweredOneIsResentOnTime)
{
    std::atomic<int> reads{0};
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        // The counter runs over transmissions: 0 is the first read, 1 the second read's lost one,
        // 2 its resend.
        if (reads++ == 1)
            return std::nullopt; // the second read's first transmission is lost
        return Registers(5)(command);
    });
    tTcStatus result;
    ReadOne(0x10, result);
    ASSERT_EQ(result, 0u);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadOne(0x14, result), 5u);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(device.ReceivedCount(), 3u);
    // If the timer left over from the first read counted for the second, the resend would come
    // before 200 ms had passed.
    EXPECT_GE(took, 200ms);
    EXPECT_EQ(observer.losses.load(), 0);
}

// Back-to-back commands from one caller, and from several at once, all come
// back answered: none is left in the queue unsignalled.
TEST_F(ControllerTest, BackToBackCommandsFromSeveralCallersAllComplete)
{
    device.SetResponder(Registers(3));
    // One caller makes a command follow straight on the last answer; four also make commands queue
    // behind each other.
    for (int callers : {1, 4}) {
        std::vector<std::future<int>> done;
        // The async policy gives each caller a thread of its own. A deferred task would run only
        // inside get(), one caller after the other.
        for (int c = 0; c < callers; ++c)
            done.push_back(std::async(std::launch::async, [&] {
                int answered = 0;
                for (int i = 0; i < 300; ++i) {
                    tTcStatus result;
                    // Adds 1 only when both the value and the status are right, so 300 means that
                    // no read failed.
                    answered += ReadOne(0x10, result) == 3u && result.Ok();
                }
                return answered;
            }));
        for (auto& caller : done)
            EXPECT_EQ(caller.get(), 300) << callers << " callers";
    }
    EXPECT_EQ(observer.losses.load(), 0);
}

// Commands keep the channel alive: while they come more often than the
// heartbeat period, the heartbeat's own read is not sent.
TEST_F(ControllerTest, TrafficPostponesTheHeartbeat)
{
    device.SetResponder(Registers(2));
    // The responder answers 2 for any address, the privilege register included. Another
    // expectation here would make the first heartbeat declare loss.
    controller->SetExpectedPrivilege(2);
    controller->SetHeartbeatTimeout(2700); // heartbeat every 200 ms
    // The test has sent nothing yet, so this datagram is a heartbeat. It proves the heartbeat runs
    // before traffic is expected to silence it.
    ASSERT_TRUE(device.WaitForCount(1, 3000));
    size_t before = device.ReceivedCount();
    for (int i = 0; i < 50; ++i) { // a read every 20 ms for a second
        tTcStatus result;
        ReadOne(0x10, result);
        std::this_thread::sleep_for(20ms);
    }
    size_t heartbeats = 0;
    auto sent = device.Received();
    // The test's own reads go to 0x10, so a read of the privilege register can only come from the
    // heartbeat.
    for (size_t i = before; i < sent.size(); ++i)
        heartbeats += ScriptedDevice::Word(sent[i], 8) == gvcp::reg::kControlPrivilege;
    EXPECT_EQ(heartbeats, 0u);
    std::this_thread::sleep_for(500ms); // quiet again: the heartbeat returns
    // The copy in sent was taken before the pause, so growth beyond it is heartbeat traffic. At
    // 200 ms apart about two are due.
    EXPECT_GT(device.ReceivedCount(), sent.size());
    EXPECT_EQ(observer.losses.load(), 0);
}

namespace {

// Trace sink whose context is the vector to fill. It stores a string of its own, so the line need
// not outlive the call.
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
    // Installed before the heartbeat is switched on, so that the line about the loss can't be
    // missed.
    TcSetTraceSink(&CollectLine, &lines);
    controller->SetHeartbeatTimeout(2700); // heartbeat every 200 ms
    // Polls for about 3 s at most, 300 rounds of 10 ms, and stops as soon as the loss is reported.
    for (int i = 0; i < 300 && observer.losses == 0; ++i)
        std::this_thread::sleep_for(10ms);
    // The sink writes through a pointer to lines, so it is removed before the vector is read and
    // goes out of scope.
    TcSetTraceSink(nullptr, nullptr);
    EXPECT_EQ(observer.losses.load(), 1);
    bool traced = false;
    // The line gives the expected privilege first and the one read second, hence 2 vs 0.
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
    // Two heartbeats and not one, to show that it repeats.
    ASSERT_TRUE(device.WaitForCount(2, 3000));
    controller->SetHeartbeatTimeout(0);
    // Lets a heartbeat already under way arrive before the count is taken, so that it is not
    // mistaken for a new one.
    std::this_thread::sleep_for(100ms);
    size_t stopped = device.ReceivedCount();
    // Three intervals of 200 ms would fit in here if the heartbeat were still running.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(device.ReceivedCount(), stopped);
    controller->SetHeartbeatTimeout(2700);
    EXPECT_TRUE(device.WaitForCount(stopped + 2, 3000));
    EXPECT_EQ(observer.losses.load(), 0);
}

TEST_F(ControllerTest, StoppingCompletesAWaitingCaller)
{
    auto read = std::async(std::launch::async, [&] {
        tTcStatus r;
        ReadOne(0x10, r);
        return r;
    });
    // Stop has to meet a read in progress, so the test waits for its first transmission. Left
    // alone, the silent device would be given up after about 1.2 s.
    ASSERT_TRUE(device.WaitForCount(1, 2000));
    EXPECT_EQ(controller->Stop(), 0u); // while the read waits
    EXPECT_EQ(controller->Wait(5000), 0u);
    // Stopping ends the waiting read with the same status as a lost device.
    EXPECT_EQ(read.get(), TcErrUnplugged);
}

// The figures follow one rule: the timeout exceeds the interval by 1500 ms plus 200 ms per resend,
// which is 2500 with the usual five, 1900 with two and 3500 with ten. The interval has a floor of
// 200 ms, and a timeout too short for that is raised.
TEST(ControllerSettings, HeartbeatArithmetic)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(9);
    // Each group of checks gets a fresh controller, because timeout, interval and retries
    // influence each other and would carry over.
    auto make = [&] {
        return std::make_unique<cTcGigEController>(cTcGigEController::ModeUnicast, &address,
                                                   kDevice, nullptr, nullptr);
    };

    auto controller = make(); // not started: settings only
    EXPECT_EQ(controller->SetHeartbeatTimeout(6000), 6000u);
    // 6000 - 2500 = 3500, which is also the ceiling for the interval at this timeout.
    EXPECT_EQ(controller->HeartbeatInterval(), 3500u);
    // The setters return the value in force, not the one asked for: 100000 is cut to the ceiling,
    // and 10 is raised to the floor.
    EXPECT_EQ(controller->SetHeartbeatInterval(100000), 3500u);
    EXPECT_EQ(controller->SetHeartbeatInterval(10), 200u);

    controller = make();
    controller->SetHeartbeatTimeout(3000);
    // Ten resends need a gap of 3500, more than the whole timeout of 3000. The interval drops to
    // 200 and the timeout grows to 200 + 3500 = 3700.
    controller->SetRetries(10);
    EXPECT_EQ(controller->HeartbeatInterval(), 200u);
    EXPECT_EQ(controller->HeartbeatTimeout(), 3700u);

    controller = make(); // the bare open
    // The smallest timeout with five resends is 200 + 2500 = 2700, so 600 is raised to it.
    EXPECT_EQ(controller->SetHeartbeatTimeout(600), 2700u);
    // Two resends shrink the gap to 1900, and the interval widens to 2700 - 1900 = 800.
    controller->SetRetries(2);
    EXPECT_EQ(controller->HeartbeatInterval(), 800u);

    controller = make(); // a shorter timeout pulls a longer interval in
    controller->SetHeartbeatTimeout(6000);
    // The interval of 3500 no longer fits and becomes 4000 - 2500 = 1500.
    controller->SetHeartbeatTimeout(4000);
    EXPECT_EQ(controller->HeartbeatInterval(), 1500u);
    // Zero is not raised to the minimum as 600 was: it switches the heartbeat off.
    EXPECT_EQ(controller->SetHeartbeatTimeout(0), 0u);
}

// ---- Answers that are not what the command asked for --------------------

TEST_F(ControllerTest, MalformedAnswersCompleteTheCommandAsACameraFaultWithNothingTaken)
{
    // Every answer has status 0; "done" is the count out for registers, the
    // bytes taken for memory (all or none).
    struct Case {
        const char* what;
        uint16_t command;
        uint32_t count; // registers, or bytes of memory at 0xF000
        tBytes answer;
        tTcStatus result;
        uint32_t done;
    };
    // The four bytes of address 0xF000, then the data bytes 0x10 to 0x17.
    const tBytes memory8 = {0, 0, 0xF0, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    // Too few values, or a missing or wrong memory address, is a camera fault; surplus register
    // values are ignored. An index below the request still succeeds and is passed on as the count.
    // A write of one may lack its index, since status 0 already settles it, but a write of three
    // may not.
    const Case cases[] = {
        {"read of 3 answered with 2 values", gvcp::kReadRegCmd, 3,
         ScriptedDevice::Words({0x1000, 0x1001}), tTcStatus::CameraFault, 0},
        {"read of 1 answered without a value", gvcp::kReadRegCmd, 1, {}, tTcStatus::CameraFault, 0},
        {"read of 2 answered with 3 values", gvcp::kReadRegCmd, 2,
         ScriptedDevice::Words({0x1000, 0x1001, 0x1002}), tTcStatus::Success, 2},
        {"memory of 8 answered with 4 bytes",
         gvcp::kReadMemCmd,
         8,
         {0, 0, 0xF0, 0x00, 0x10, 0x11, 0x12, 0x13},
         tTcStatus::CameraFault,
         0},
        {"memory answered for another address",
         gvcp::kReadMemCmd,
         8,
         {0, 0, 0xF0, 0x04, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17},
         tTcStatus::CameraFault,
         0},
        {"memory answered without an address",
         gvcp::kReadMemCmd,
         8,
         {0, 0},
         tTcStatus::CameraFault,
         0},
        {"memory answered whole", gvcp::kReadMemCmd, 8, memory8, tTcStatus::Success, 8},
        {"write of 3 with index 2", gvcp::kWriteRegCmd, 3, {0, 0, 0, 2}, tTcStatus::Success, 2},
        {"write of 3 without an index", gvcp::kWriteRegCmd, 3, {}, tTcStatus::CameraFault, 0},
        {"write of 1 without an index", gvcp::kWriteRegCmd, 1, {}, tTcStatus::Success, 1},
    };
    for (const Case& c : cases) {
        // An acknowledge code is its command's code plus one, so this responder serves all three
        // kinds of command.
        device.SetResponder([&c](const tBytes& command) -> std::optional<tBytes> {
            return ScriptedDevice::Ack(0, uint16_t(c.command + 1),
                                       ScriptedDevice::RequestId(command), c.answer);
        });
        size_t sentBefore = device.ReceivedCount();
        const uint32_t addresses[3] = {0x10, 0x14, 0x18};
        const uint32_t written[3] = {1, 2, 3};
        // 0xEE marks a slot that was not written. No answer in the table contains it, so a
        // surviving mark proves that nothing was stored there.
        uint32_t values[3] = {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
        uint8_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        uint32_t done = c.count;
        tTcStatus result = tTcStatus::InternalFault; // until the call answers
        if (c.command == gvcp::kReadRegCmd)
            result = controller->ReadRegisters(addresses, values, done);
        else if (c.command == gvcp::kWriteRegCmd)
            result = controller->WriteRegisters(addresses, written, done);
        else {
            result = controller->ReadMemory(0xF000, buffer, c.count);
            // ReadMemory reports no length, so the first byte stands in for it: still 0xEE means
            // nothing was taken. The byte loop below checks the rest.
            done = buffer[0] == 0xEE ? 0 : c.count;
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
        // In the read of 2 answered with 3 values, the first two slots become 0x1000 and 0x1001,
        // and the third must keep its mark.
        for (uint32_t i = 0; c.command == gvcp::kReadRegCmd && i < 3; ++i)
            EXPECT_EQ(values[i], i < c.done ? 0x1000 + i : 0xEEEEEEEE) << c.what << " value " << i;
        for (uint32_t i = 0; c.command == gvcp::kReadMemCmd && i < 8; ++i)
            EXPECT_EQ(buffer[i], c.done ? 0x10 + i : 0xEE) << c.what << " byte " << i;
        // An answer with the right id ends the command even if its content is unusable, unlike one
        // with a wrong id or length, which is ignored.
        EXPECT_EQ(device.ReceivedCount(), sentBefore + 1)
            << c.what << ": an answer, so never resent";
    }
    EXPECT_EQ(observer.losses.load(), 0);
    EXPECT_TRUE(controller->IsRunning());
}

TEST_F(ControllerTest, ARefusedWriteCountsTheRegistersItsAcknowledgeSaysWereWritten)
{
    struct Case {
        const char* what;
        uint32_t count;
        tBytes answer;
        uint32_t done;
    };
    // The index tells how many registers were written before the refused one. It is limited to the
    // number requested, so 9 of 3 becomes 3, and a missing index counts as none written.
    const Case cases[] = {
        {"write of 3 refused at the third", 3, {0, 0, 0, 2}, 2},
        {"write of 3 refused at the first", 3, {0, 0, 0, 0}, 0},
        {"write of 3 claiming 9 written", 3, {0, 0, 0, 9}, 3},
        {"write of 1 refused", 1, {0, 0, 0, 0}, 0},
        {"write of 2 refused without an index", 2, {}, 0},
    };
    for (const Case& c : cases) {
        device.SetResponder([&c](const tBytes& command) -> std::optional<tBytes> {
            return ScriptedDevice::Ack(0x8004, gvcp::kWriteRegAck,
                                       ScriptedDevice::RequestId(command), c.answer);
        });
        const uint32_t addresses[3] = {0x10, 0x14, 0x18};
        const uint32_t values[3] = {1, 2, 3};
        // Goes in as the size of the request and comes back as the progress made, even though the
        // call itself fails.
        uint32_t done = c.count;
        EXPECT_EQ(controller->WriteRegisters(addresses, values, done), TcErrForbidden) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
    }
}

// ---- PENDING_ACK ---------------------------------------------------------

namespace {

// Builds the notice that a command needs more time. The time is 16 bits, high byte first, after
// two zero bytes: 2000 is 0x07D0 and goes out as 00 00 07 D0.
tBytes PendingAck(uint16_t ackId, uint16_t milliseconds)
{
    return ScriptedDevice::Ack(0, gvcp::kPendingAck, ackId,
                               {0, 0, uint8_t(milliseconds >> 8), uint8_t(milliseconds)});
}

// Sends datagrams later from another thread, as a device finishing a long
// command does. Joined on destruction.
class LateSender {
public:
    ~LateSender()
    {
        std::lock_guard guard(mutex);
        // Joining waits out delays still running, so no thread uses the sending device after this
        // object is gone.
        for (std::thread& thread : threads)
            thread.join();
    }

    void After(std::chrono::milliseconds delay, ScriptedDevice& from, sockaddr_in to,
               tBytes datagram)
    {
        // A responder calls this while the test's own thread is blocked in a read, and the
        // destructor runs on the test's thread, so both lock the vector.
        std::lock_guard guard(mutex);
        // The address and the datagram are copied because the caller's own are gone before the
        // delay ends. The device is held by reference and must outlive this object.
        threads.emplace_back([delay, &from, to, datagram] {
            std::this_thread::sleep_for(delay);
            from.Send(to, datagram);
        });
    }

private:
    std::mutex mutex;
    std::vector<std::thread> threads;
};

// Counts transmissions of a register read that starts at the address, resends included, so 1 means
// it was sent once.
size_t CountReadsOf(const std::vector<tBytes>& sent, uint32_t address)
{
    size_t count = 0;
    for (const tBytes& command : sent)
        count += ScriptedDevice::Code(command) == gvcp::kReadRegCmd &&
                 ScriptedDevice::Word(command, 8) == address;
    return count;
}

} // namespace

TEST_F(ControllerTest, PendingAckExtendsTheWaitWithoutResendOrLoss)
{
    LateSender late;
    // A late answer does not go out as the responder's return value, so its destination, the
    // controller's port, has to be given.
    sockaddr_in host = ScriptedDevice::Loopback(controller->LocalPort());
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        if (ScriptedDevice::Code(command) == gvcp::kReadRegCmd &&
            ScriptedDevice::Word(command, 8) == 0x10) {
            // 1500 ms is past the 1.2 s after which an unanswered read is given up, yet within the
            // announced 2000 ms. Only an honoured notice lets this answer arrive in time.
            late.After(1500ms, device, host,
                       ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({7})));
            return PendingAck(id, 2000);
        }
        // Heartbeat reads get the expected privilege, so they can't be the cause of a loss.
        return Registers(2)(command);
    });
    controller->SetExpectedPrivilege(2);
    controller->SetHeartbeatTimeout(2700);       // a heartbeat due every 200 ms meanwhile
    tTcStatus result = tTcStatus::InternalFault; // until the call answers
    EXPECT_EQ(ReadOne(0x10, result), 7u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(CountReadsOf(device.Received(), 0x10), 1u); // no resend during the announced time
    EXPECT_EQ(observer.losses.load(), 0);
    EXPECT_TRUE(controller->IsRunning());
}

TEST_F(ControllerTest, PendingAckFromAnotherSenderOrForAnotherRequestIsIgnored)
{
    // Bound to another loopback address, so that its datagrams differ from the device's by sender.
    ScriptedDevice neighbour(0, "127.0.0.2");
    sockaddr_in host = ScriptedDevice::Loopback(controller->LocalPort());
    struct Case {
        const char* what;
        bool fromNeighbour;
        uint16_t idOffset;
    };
    for (Case c : {Case{"from another sender", true, 0}, Case{"for another request", false, 1}}) {
        // The first transmission gets only the notice and an answer at 1.5 s
        // (value 9); a resend is answered at once (value 7).
        LateSender late;
        std::atomic<int> transmissions{0};
        device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
            uint16_t id = ScriptedDevice::RequestId(command);
            // A second transmission shows that the notice was disregarded. Had it been honoured,
            // the wait of 2000 ms would have let in the answer with 9 at 1500 ms.
            if (transmissions++ > 0)
                return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({7}));
            late.After(1500ms, device, host,
                       ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({9})));
            // With offset 1 the notice names a request that is not the one waiting; with offset 0
            // only its sender is wrong.
            tBytes notice = PendingAck(uint16_t(id + c.idOffset), 2000);
            (c.fromNeighbour ? neighbour : device).Send(host, notice);
            return std::nullopt;
        });
        tTcStatus result = tTcStatus::InternalFault; // until the call answers
        EXPECT_EQ(ReadOne(0x10, result), 7u) << c.what << ": resent as if no notice came";
        EXPECT_EQ(result, 0u) << c.what;
    }
    EXPECT_EQ(observer.losses.load(), 0);
}

TEST_F(ControllerTest, AnAbsurdPendingAckIsCappedAndTheCommandThenResent)
{
    std::atomic<int> transmissions{0};
    device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        // Only the first transmission gets the notice, with the largest time its 16 bits can hold.
        if (transmissions++ == 0)
            return PendingAck(id, 0xFFFF); // 65.5 s
        return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({7}));
    });
    auto started = std::chrono::steady_clock::now();
    tTcStatus result = tTcStatus::InternalFault; // until the call answers
    EXPECT_EQ(ReadOne(0x10, result), 7u);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(device.ReceivedCount(), 2u); // the first and one resend after the cap
    // The lower bound shows that the notice was honoured up to the cap, the upper one that the
    // wait ended there.
    EXPECT_GE(took, std::chrono::milliseconds(cTcGigEController::kMaxPendingAckWait));
    EXPECT_LT(took, 30s); // not the announced 65.5 s
    EXPECT_EQ(observer.losses.load(), 0);
}

TEST_F(ControllerTest, OnlyAFewPendingAcksAreHonouredForOneCommand)
{
    // Each transmission brings another notice and no answer, so without a limit on notices the
    // read would not end.
    device.SetResponder([](const tBytes& command) -> std::optional<tBytes> {
        return PendingAck(ScriptedDevice::RequestId(command), 300);
    });
    tTcStatus result;
    ReadOne(0x10, result);
    EXPECT_EQ(result, TcErrUnplugged);
    // Each honoured notice is followed by one resend; then the usual five.
    EXPECT_EQ(device.ReceivedCount(), size_t{cTcGigEController::kMaxPendingAcks} + 5u);
    EXPECT_EQ(observer.losses.load(), 1);
}

// ---- Broadcast mode: neighbours hear the broadcast too -------------------

namespace {

// Shares its upper word with kDevice, so comparing that word alone would confuse the two.
const gvcp::Mac kNeighbourMac{0x0254, 0x43000002};

// An IP configuration block naming mac, with a current address.
tBytes IpBlockOf(const gvcp::Mac& mac, uint32_t address)
{
    // The block starts with two zero bytes, then the upper 16 bits of the MAC. The lower word
    // follows at offset 4, two more words at 8 and 12, and the address at 16.
    tBytes block = {0, 0, uint8_t(mac.high >> 8), uint8_t(mac.high)};
    tBytes low = ScriptedDevice::Words({mac.low, 0x7, 0x1, address});
    block.insert(block.end(), low.begin(), low.end());
    // The rest up to the fixed block size is zero.
    block.resize(gvcp::kIpBlockSize, 0);
    return block;
}

// A controller in broadcast mode whose broadcasts reach the device (bound to
// any address) over loopback; the device's own address is 127.0.0.1 and a
// neighbour answers from 127.0.0.2, both on the GVCP port.
class BroadcastControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sends the limited broadcast over loopback. Replace instead of add, so that a route left
        // by an earlier test is no error.
        ASSERT_EQ(tctest::RunIp({"route", "replace", "broadcast", "255.255.255.255", "dev", "lo",
                                 "table", "local", "src", "127.0.0.1"}),
                  "");
        controller =
            std::make_unique<cTcGigEController>(cTcGigEController::ModeBroadcast, nullptr, kDevice,
                                                nullptr, &observer, INADDR_LOOPBACK);
        ASSERT_EQ(controller->Status(), 0u);
        ASSERT_EQ(controller->Start(), 0u);
        ASSERT_EQ(controller->WaitStarted(2000), 0u);
        controller->Enable(true);
        host = ScriptedDevice::Loopback(controller->LocalPort());
    }

    ScriptedDevice device{gvcp::kPort, "0.0.0.0"};
    ScriptedDevice neighbour{gvcp::kPort, "127.0.0.2"};
    LossCounter observer;
    std::unique_ptr<cTcGigEController> controller;
    sockaddr_in host{};
};

} // namespace

TEST_F(BroadcastControllerTest, RegistersAreTakenOnlyFromTheDevicesOwnAddress)
{
    // The neighbour's answer arrives first.
    device.SetResponder([this](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        // The id matches and the answer is well formed, so only the sender's address gives it
        // away.
        neighbour.Send(
            host, ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({0xBAD})));
        return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({0x600D}));
    });
    uint32_t address = gvcp::reg::kMakerInfo, value = 0, count = 1;
    EXPECT_EQ(controller->ReadRegisters(&address, &value, count), 0u);
    EXPECT_EQ(value, 0x600Du);
    // Sent once: the neighbour's answer neither ended the command nor forced a resend.
    EXPECT_EQ(device.ReceivedCount(), 1u);
}

TEST_F(BroadcastControllerTest, IpConfigurationAnswersAreTakenFromAnySenderNamingTheDevice)
{
    struct Case {
        const char* what;
        gvcp::Mac neighbourNames;
        bool deviceAnswers;
        uint32_t expectedAddress;
    };
    // In the first row the device is silent, so the call can succeed only through the neighbour's
    // datagram, which names the device. In the second the neighbour's comes first and must be
    // passed over for the MAC it names.
    const Case cases[] = {
        {"another address naming the device", kDevice, false, 0x0A000042},
        {"another address naming another device", kNeighbourMac, true, 0x0A000011},
    };
    for (const Case& c : cases) {
        device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
            uint16_t id = ScriptedDevice::RequestId(command);
            neighbour.Send(host, ScriptedDevice::Ack(0, gvcp::kIpConfigReadAck, id,
                                                     IpBlockOf(c.neighbourNames, 0x0A000042)));
            if (!c.deviceAnswers)
                return std::nullopt;
            return ScriptedDevice::Ack(0, gvcp::kIpConfigReadAck, id,
                                       IpBlockOf(kDevice, 0x0A000011));
        });
        // The request names the wanted device by its MAC and leaves the address zero.
        tBytes request = IpBlockOf(kDevice, 0);
        uint8_t answer[gvcp::kIpBlockSize] = {};
        uint32_t length = 0;
        uint16_t status = 0xFFFF;
        EXPECT_EQ(controller->CustomCommand(gvcp::kIpConfigReadCmd, gvcp::kIpConfigReadAck,
                                            gvcp::kFlagAckRequired, request.data(),
                                            uint32_t(request.size()), answer, sizeof answer,
                                            &length, &status),
                  0u)
            << c.what;
        EXPECT_EQ(length, gvcp::kIpBlockSize) << c.what;
        // Offset 16 is where IpBlockOf puts the address, which tells whose answer was taken.
        EXPECT_EQ(ScriptedDevice::Word(tBytes(answer, answer + sizeof answer), 16),
                  c.expectedAddress)
            << c.what;
    }
    EXPECT_EQ(observer.losses.load(), 0);
}
