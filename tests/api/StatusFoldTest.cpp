#include "api/StatusFold.h"

#include <gtest/gtest.h>

TEST(StatusFold, InternalCodesFoldOntoPublicOnes)
{
    struct Case {
        tTcStatus internal;
        eTcError folded;
    };
    const Case cases[] = {
        {0, TcErrNone},
        {TcErrFirewall, TcErrFirewall},
        {999, 999},
        {TcIntNotSupported, TcErrUnavailable},
        {TcIntAlreadyExists, TcErrInternalFault},
        {TcIntNoMemory, TcErrResources},
        {TcIntSystemFailure, TcErrInternalFault},
        {TcIntNetwork, TcErrResources},
        {TcIntMalformed, TcErrInternalFault},
        {TcIntNotOpen, TcErrInternalFault},
        {TcIntNothingAsked, TcErrInternalFault},
        {0x800B, TcErrInternalFault},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcFold(c.internal), c.folded) << "internal " << c.internal;
}
