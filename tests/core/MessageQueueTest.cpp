/*
 * Checks that a message starts with a zeroed payload and that the queue hands messages out by
 * falling priority, keeping the order of arrival among equals. Messages move in and out as
 * unique_ptr, so the queue owns those it still holds and must free them.
 */
#include "StatusTesting.h"
#include "core/Message.h"

#include <memory>

#include <gtest/gtest.h>

TEST(Message, PayloadIsZeroFilled)
{
    // No priority is given, so the check below also fixes the default of 255.
    cTcMessage message(3, 9, 16);
    ASSERT_EQ(message.Status(), 0u);
    EXPECT_EQ(message.Size(), 16u);
    for (uint32_t i = 0; i < message.Size(); ++i)
        EXPECT_EQ(message.Payload()[i], 0);
    EXPECT_EQ(message.priority, 255);
}

TEST(MessageQueue, HighestPriorityFirstThenFirstInFirstOut)
{
    cTcMessageQueue queue;
    // Messages 2 and 3 share priority 200 and so keep their push order, which gives 2, 3, 4, 1.
    struct {
        int32_t what;
        uint8_t priority;
    } const pushed[] = {{1, 10}, {2, 200}, {3, 200}, {4, 100}};
    for (const auto& m : pushed)
        ASSERT_EQ(queue.Push(std::make_unique<cTcMessage>(m.what, 0, 0, m.priority)), 0u);
    EXPECT_EQ(queue.Count(), 4u);
    int order[4];
    for (int& what : order) {
        std::unique_ptr<cTcMessage> popped;
        ASSERT_EQ(queue.Pop(popped), 0u);
        what = popped->what;
    }
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 4);
    EXPECT_EQ(order[3], 1);
    std::unique_ptr<cTcMessage> none;
    EXPECT_EQ(queue.Pop(none), tTcStatus::Empty);
    EXPECT_EQ(none, nullptr);
}

TEST(MessageQueue, DestructionFreesTheMessagesStillQueued)
{
    cTcMessageQueue queue;
    ASSERT_EQ(queue.Push(std::make_unique<cTcMessage>(1, 0)), 0u);
    // This one carries 64 bytes, so the payload must be freed too.
    ASSERT_EQ(queue.Push(std::make_unique<cTcMessage>(2, 0, 64)), 0u);
    // Both are freed with the queue (ASan checks).
}
