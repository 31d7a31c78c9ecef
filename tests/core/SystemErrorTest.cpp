/*
 * Checks how errno values become the library's status codes, through one function for general
 * system errors and one for socket errors. The two can differ on the same number: EAGAIN gives
 * Resources from the first and Network from the second. A number without a meaning of its own,
 * here 12345, ends as a general system failure.
 */
#include "core/SystemError.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemError, TranslatesByMeaning)
{
    struct Case {
        int error;
        tTcStatus expected;
    };
    const Case cases[] = {
        {0, tTcStatus::Success},           {EIO, tTcStatus::InternalFault},
        {EBUSY, tTcStatus::InternalFault}, {ENOENT, tTcStatus::NotFound},
        {EACCES, tTcStatus::Unplugged},    {ENOMEM, tTcStatus::NoMemory},
        {EINVAL, tTcStatus::BadParameter}, {ECANCELED, tTcStatus::Cancelled}, // operation aborted
        {ENFILE, tTcStatus::Resources},                                       // no system resources
        {EAGAIN, tTcStatus::Resources},    {ETXTBSY, tTcStatus::AccessDenied}, // sharing violation
        {12345, tTcStatus::SystemFailure},
    };
    // A failed row does not stop the loop, so the message has to name its errno.
    for (const Case& c : cases)
        EXPECT_EQ(TcTranslateSystemError(c.error), c.expected) << "errno " << c.error;
}

TEST(SystemError, SocketErrorsTranslate)
{
    EXPECT_EQ(TcTranslateSocketError(EFAULT), TcErrBadParameter);
    EXPECT_EQ(TcTranslateSocketError(ENETUNREACH), TcErrNotFound);
    EXPECT_EQ(TcTranslateSocketError(EADDRNOTAVAIL), TcErrNotFound);
    EXPECT_EQ(TcTranslateSocketError(ECONNREFUSED), tTcStatus::Unreachable);
    EXPECT_EQ(TcTranslateSocketError(EAGAIN), tTcStatus::Network); // nothing waiting
}
