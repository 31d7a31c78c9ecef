/*
 * Checks entry by entry which public eTcError TcFold makes of an internal tTcStatus; several
 * internal codes share one public code, so the folding cannot be reversed.
 */
#include "api/StatusFold.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

TEST(StatusFold, InternalCodesFoldOntoPublicOnes)
{
    struct Case {
        tTcStatus internal;
        eTcError folded;
    };
    // FromCode(999) comes through with its number unchanged, whereas FromCode(0x800B) folds to
    // TcErrInternalFault, so the two rows show both fates of a raw code.
    const Case cases[] = {
        {tTcStatus::Success, TcErrNone},
        {tTcStatus::Firewall, TcErrFirewall},
        {tTcStatus::FromCode(999), 999},
        {tTcStatus::NotSupported, TcErrUnavailable},
        {tTcStatus::AlreadyExists, TcErrInternalFault},
        {tTcStatus::NoMemory, TcErrResources},
        {tTcStatus::SystemFailure, TcErrInternalFault},
        {tTcStatus::Network, TcErrResources},
        {tTcStatus::Malformed, TcErrInternalFault},
        {tTcStatus::NotOpen, TcErrInternalFault},
        {tTcStatus::NothingAsked, TcErrInternalFault},
        {tTcStatus::FromCode(0x800B), TcErrInternalFault},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcFold(c.internal), c.folded) << "internal " << c.internal;
}
