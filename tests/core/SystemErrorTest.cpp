#include "core/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemError, TranslatesByMeaning)
{
    struct Case {
        int error;
        tTcStatus expected;
    };
    const Case cases[] = {
        {0, 0},
        {EIO, TcErrInternalFault},
        {EBUSY, TcErrInternalFault},
        {ENOENT, TcErrNotFound},
        {EACCES, TcErrUnplugged},
        {ENOMEM, TcIntNoMemory},
        {EINVAL, TcErrBadParameter},
        {ECANCELED, TcErrCancelled}, // operation aborted
        {ENFILE, TcErrResources},    // no system resources
        {EAGAIN, TcErrResources},
        {ETXTBSY, TcErrAccessDenied}, // sharing violation
        {12345, TcIntSystemFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcTranslateSystemError(c.error), c.expected) << "errno " << c.error;
}

TEST(SystemError, SocketErrorsTranslate)
{
    EXPECT_EQ(TcTranslateSocketError(EFAULT), TcErrBadParameter);
    EXPECT_EQ(TcTranslateSocketError(ENETUNREACH), TcErrNotFound);
    EXPECT_EQ(TcTranslateSocketError(EADDRNOTAVAIL), TcErrNotFound);
    EXPECT_EQ(TcTranslateSocketError(ECONNREFUSED), TcIntUnreachable);
    EXPECT_EQ(TcTranslateSocketError(EAGAIN), TcIntNetwork); // nothing waiting
}
