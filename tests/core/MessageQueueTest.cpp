#include "core/Message.h"

#include <gtest/gtest.h>

TEST(Message, PayloadIsZeroFilled)
{
    cTcMessage message(3, 9, 16);
    ASSERT_EQ(message.Status(), 0u);
    EXPECT_EQ(message.Size(), 16u);
    for (uint32_t i = 0; i < message.Size(); ++i)
        EXPECT_EQ(message.Payload()[i], 0);
    EXPECT_TRUE(message.autoDelete);
    EXPECT_EQ(message.priority, 255);
}

TEST(MessageQueue, HighestPriorityFirstThenFirstInFirstOut)
{
    cTcMessageQueue queue;
    cTcMessage low(1, 0, 0, 10), highA(2, 0, 0, 200), highB(3, 0, 0, 200), mid(4, 0, 0, 100);
    for (cTcMessage* m : {&low, &highA, &highB, &mid}) {
        m->autoDelete = false;
        ASSERT_EQ(queue.Push(m), 0u);
    }
    EXPECT_EQ(queue.Count(), 4u);
    int order[4];
    for (int& what : order) {
        cTcMessage* popped = nullptr;
        ASSERT_EQ(queue.Pop(popped), 0u);
        what = popped->what;
    }
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 4);
    EXPECT_EQ(order[3], 1);
    cTcMessage* none = nullptr;
    EXPECT_EQ(queue.Pop(none), TcIntEmpty);
}

TEST(MessageQueue, DestructionFreesAutoDeleteMessagesOnly)
{
    cTcMessage kept(1, 0);
    kept.autoDelete = false;
    {
        cTcMessageQueue queue;
        queue.Push(&kept);
        queue.Push(new cTcMessage(2, 0, 64)); // freed by the queue (ASan checks)
    }
    EXPECT_EQ(kept.what, 1);
}
