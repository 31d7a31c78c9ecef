/*
 * Checks that the descriptor wrapper closes what it owns on destruction, reset and move
 * assignment, and leaves a released descriptor open. The tests use real eventfds and ask the
 * kernel whether a number is still open. That answer holds only while nothing else opens a
 * descriptor in between, because the kernel hands out freed numbers again.
 */
#include "core/UniqueFd.h"
#include "StatusTesting.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace {

int NewDescriptor()
{
    return eventfd(0, EFD_CLOEXEC);
}

bool IsOpen(int fd)
{
    // F_GETFD only reads flags, so the probe changes nothing; on a closed number it fails.
    return fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(UniqueFd, ClosesItsDescriptorWhenDestroyed)
{
    int raw = NewDescriptor();
    ASSERT_GE(raw, 0);
    {
        cTcUniqueFd fd(raw);
        EXPECT_TRUE(fd);
        EXPECT_EQ(fd.get(), raw);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, ANegativeDescriptorLeavesItEmpty)
{
    cTcUniqueFd fd(-5);
    EXPECT_FALSE(fd);
    // -5 reads back as -1: the negative input is not kept but becomes the empty value.
    EXPECT_EQ(fd.get(), -1);
    EXPECT_FALSE(cTcUniqueFd());
}

TEST(UniqueFd, ReleaseHandsTheDescriptorOverOpen)
{
    int raw = NewDescriptor();
    ASSERT_GE(raw, 0);
    {
        cTcUniqueFd fd(raw);
        EXPECT_EQ(fd.release(), raw);
        EXPECT_FALSE(fd);
    }
    EXPECT_TRUE(IsOpen(raw));
    // The wrapper gave up ownership, so the test has to close it.
    close(raw);
}

TEST(UniqueFd, ResetClosesTheOldDescriptorAndTakesTheNew)
{
    int first = NewDescriptor();
    int second = NewDescriptor();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    cTcUniqueFd fd(first);
    fd.reset(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(fd.get(), second);
    fd.reset();
    EXPECT_FALSE(IsOpen(second));
    EXPECT_FALSE(fd);
}

TEST(UniqueFd, MovingTransfersOwnership)
{
    int first = NewDescriptor();
    int second = NewDescriptor();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    cTcUniqueFd a(first);
    cTcUniqueFd b(std::move(a));
    EXPECT_FALSE(a); // the moved-from one is left empty
    EXPECT_EQ(b.get(), first);
    cTcUniqueFd c(second);
    // c still owns second here and must close it, or it would leak.
    c = std::move(b);
    EXPECT_FALSE(IsOpen(second));
    EXPECT_EQ(c.get(), first);
    EXPECT_TRUE(IsOpen(first));
}
