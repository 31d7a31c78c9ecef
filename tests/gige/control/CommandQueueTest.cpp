// How the controller holds commands: owned ones are destroyed when finished
// or dropped (ASan checks), borrowed ones are handed back to their waiter.
#include "StatusTesting.h"
#include "gige/control/Command.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "gige/control/Gvcp.h"

namespace {

// Builds a command the queue can own. The priority decides whether it overtakes others, and the
// code identifies it once popped.
std::unique_ptr<sTcGigECommand> OwnedWithPriority(int32_t priority, uint16_t code)
{
    std::unique_ptr<sTcGigECommand> command = TcNewCommand();
    command->priority = priority;
    command->command = code;
    return command;
}

} // namespace

// The command with priority 128 is pushed last and leaves first, while the other two keep their
// order, giving 3, 1, 2.
TEST(CommandQueue, ResendsLeaveFirstThenFirstInFirstOut)
{
    cTcGigECmdQueue queue;
    sTcGigECommand waited;
    waited.command = 1;
    ASSERT_EQ(queue.Push(cTcHeldCommand::Borrowed(waited)), 0u);
    ASSERT_EQ(queue.Push(cTcHeldCommand::Owned(OwnedWithPriority(0, 2))), 0u);
    ASSERT_EQ(queue.Push(cTcHeldCommand::Owned(OwnedWithPriority(128, 3))), 0u);
    uint16_t order[3] = {};
    for (uint16_t& code : order) {
        cTcHeldCommand next;
        ASSERT_EQ(queue.Pop(next), 0u);
        // Copied out before Finish, which empties the handle and destroys an owned record.
        code = next->command;
        next.Finish(gvcp::kStatusSuccess);
        EXPECT_FALSE(next);
    }
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 2);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(waited.status, gvcp::kStatusSuccess); // handed back, not destroyed
}

TEST(CommandQueue, DestructionWakesWaitersWithNoMessageAndFreesOwnedCommands)
{
    cTcEvent done;
    sTcGigECommand waited;
    // The event and the record are declared outside the queue's scope because the queue's
    // destructor still writes to both.
    waited.done = &done;
    {
        cTcGigECmdQueue queue;
        ASSERT_EQ(queue.Push(cTcHeldCommand::Borrowed(waited)), 0u);
        ASSERT_EQ(queue.Push(cTcHeldCommand::Owned(OwnedWithPriority(128, 3))), 0u);
    }
    uint32_t value = 0;
    // The queue is gone, so the event must already be set. A limit of 1 rather than 0 matters, as
    // 0 waits without end.
    ASSERT_EQ(done.Wait(1, &value), 0u);
    // The event carries the final status as its value, the same one stored in the record.
    EXPECT_EQ(value, gvcp::kStatusNoMessage);
    EXPECT_EQ(waited.status, gvcp::kStatusNoMessage);
}

TEST(CommandQueue, MovingAHeldCommandLeavesTheSourceEmpty)
{
    sTcGigECommand record;
    cTcHeldCommand first = cTcHeldCommand::Borrowed(record);
    cTcHeldCommand second = std::move(first);
    EXPECT_FALSE(first); // moved from
    ASSERT_TRUE(second);
    // Same address: moving a handle passes on the reference and does not copy the record.
    EXPECT_EQ(&*second, &record);
    cTcHeldCommand owned = cTcHeldCommand::Owned(TcNewCommand());
    owned = std::move(second); // the owned record is freed here (ASan checks)
    EXPECT_EQ(&*owned, &record);
}
