// The way from a device change to a link event, stage by stage.
#include "gige/discovery/DeviceEvents.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

using namespace device_events;

// First stage: a device event maps to at most one transport event, and nullopt means that nothing
// is passed on directly.
TEST(DeviceEvents, EveryDeviceEventButANetworkChangeGoesOnUnderItsOwnWord)
{
    struct Case {
        eTcDeviceEvent device;
        std::optional<eTcTransportEvent> transport;
    };
    const Case cases[] = {
        {TcDevLoader, TcTrLoader},
        {TcDevDetected, TcTrDetected},
        {TcDevBack, TcTrBack},
        {TcDevMissing, TcTrMissing},
        {TcDevNetworkChanged, std::nullopt}, // missing, back or nothing: the transport decides
        {TcDevPrivilegeChanged, TcTrPrivilegeChanged},
        {TcDevNameChanged, TcTrNameChanged},
        {TcDevReachability, TcTrReachability},
        {TcDevSeekAnswered, TcTrSeekAnswered},
        {TcDevForgotten, TcTrForgotten},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransportEventOf(c.device), c.transport) << "device event " << c.device;
}

// Second stage: the value counts as well as the event. Reachability adds a link with 1 and does
// nothing with 0, while a device that is back is added whatever its value.
TEST(DeviceEvents, OnlyArrivalsDeparturesAndLoadersBecomeLinkEvents)
{
    struct Case {
        eTcTransportEvent transport;
        uint32_t value;
        std::optional<eTcLinkEvent> link;
    };
    // A detected device gives no link event even with a nonzero value, unlike one that is back.
    const Case cases[] = {
        {TcTrLoader, 0, TcLinkLoader},
        {TcTrDetected, 0x0A000001, std::nullopt}, // added once it has been described
        {TcTrBack, 0x0A000001, TcLinkAdd},
        {TcTrBack, 0, TcLinkAdd},
        {TcTrMissing, 0, TcLinkRemove},
        {TcTrPrivilegeChanged, kAccessMonitorOnly, std::nullopt},
        {TcTrNameChanged, 0, std::nullopt},
        {TcTrReachability, 1, TcLinkAdd},
        {TcTrReachability, 0, std::nullopt},
        {TcTrSeekAnswered, 0x0A000001, std::nullopt},
        {TcTrForgotten, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkEventOf(c.transport, c.value), c.link)
            << "transport event " << c.transport << " value " << c.value;
}

// Takes the value of the privilege register. Only 0 is shown to leave room for a master; 2 and
// 0x200 are different bits, and either one alone restricts the device to monitoring.
TEST(DeviceEvents, AControlledDeviceMayOnlyBeMonitored)
{
    EXPECT_EQ(PermittedAccessOf(0), kAccessMonitorAndMaster);
    EXPECT_EQ(PermittedAccessOf(2), kAccessMonitorOnly);
    EXPECT_EQ(PermittedAccessOf(0x200), kAccessMonitorOnly);
}
