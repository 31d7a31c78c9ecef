// A device change on its way to the application. The discoverer raises a
// device event; the transport updates its entry and passes a transport event
// to the bus manager; the bus manager updates its camera record and posts a
// link event (the public TcLink values) to the plug-and-play notifier, which
// hands it to the camera manager. The same word names the same change at
// every stage, and the two tables below are the whole mapping: each stage
// decides only whether its event goes on, never what it becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessra.h"

enum eTcDeviceEvent : uint32_t {
    TcDevLoader,           // announced itself in loader mode
    TcDevDetected,         // value: source address (host order)
    TcDevBack,             // answers again after it was missing; value: source address
    TcDevMissing,          // stopped answering discovery (a seeked one: pings)
    TcDevNetworkChanged,   // its announced IP settings changed
    TcDevPrivilegeChanged, // value: the control privilege a ping read
    TcDevNameChanged,      // only its user-defined name changed
    TcDevReachability,     // value: 1 unicast pings reach it, 0 not
    TcDevSeekAnswered,     // value: the answering address (host order)
    TcDevForgotten,        // the record is dropped: nobody will miss it
    TcDevLoaderLost,       // its loader channel stopped answering (posted, see Upload.h)
};

enum eTcTransportEvent : uint32_t {
    TcTrLoader,
    TcTrDetected,         // value: source address
    TcTrBack,             // value: source address, or 0 after a network change
    TcTrMissing,          // also: unreachable after a network change, or its session lost it
    TcTrPrivilegeChanged, // value: permitted access, 2 or 6
    TcTrNameChanged,
    TcTrReachability, // value: 1 / 0
    TcTrSeekAnswered, // value: the answering address (host order)
    TcTrForgotten,    // discovery dropped the device's record
};

namespace device_events {

struct ToTransport {
    eTcDeviceEvent device;
    eTcTransportEvent transport;
};

// A network change has no row: it becomes Missing or Back by the
// reachability the discoverer finds afterwards, or nothing.
inline constexpr ToTransport kToTransport[] = {
    {TcDevLoader, TcTrLoader},
    {TcDevDetected, TcTrDetected},
    {TcDevBack, TcTrBack},
    {TcDevMissing, TcTrMissing},
    {TcDevPrivilegeChanged, TcTrPrivilegeChanged},
    {TcDevNameChanged, TcTrNameChanged},
    {TcDevReachability, TcTrReachability},
    {TcDevSeekAnswered, TcTrSeekAnswered},
    {TcDevForgotten, TcTrForgotten},
};

struct ToLink {
    eTcTransportEvent transport;
    eTcLinkEvent link;
};

// Adds and removes come in pairs: an add only for a described, listable
// camera that is not announced yet (a camera that became reachable is
// announced once it has been described), a remove only for an announced one.
inline constexpr ToLink kToLink[] = {
    {TcTrBack, TcLinkAdd},
    {TcTrReachability, TcLinkAdd}, // value 1 only
    {TcTrMissing, TcLinkRemove},
    {TcTrLoader, TcLinkLoader},
};

constexpr std::optional<eTcTransportEvent> TransportEventOf(eTcDeviceEvent event)
{
    for (const ToTransport& row : kToTransport)
        if (row.device == event)
            return row.transport;
    return std::nullopt;
}

constexpr std::optional<eTcLinkEvent> LinkEventOf(eTcTransportEvent event, uint32_t value)
{
    if (event == TcTrReachability && value == 0)
        return std::nullopt; // losing reachability alone removes nothing
    for (const ToLink& row : kToLink)
        if (row.transport == event)
            return row.link;
    return std::nullopt;
}

// Permitted access as a camera description gives it.
inline constexpr uint32_t kAccessMonitorAndMaster = 6;
inline constexpr uint32_t kAccessMonitorOnly = 2;

// Monitor and master while nobody controls the device, monitor only otherwise.
constexpr uint32_t PermittedAccessOf(uint32_t privilege)
{
    return privilege == 0 ? kAccessMonitorAndMaster : kAccessMonitorOnly;
}

static_assert(!TransportEventOf(TcDevNetworkChanged));
static_assert(LinkEventOf(TcTrMissing, 0) == TcLinkRemove);
static_assert(!LinkEventOf(TcTrReachability, 0) && LinkEventOf(TcTrReachability, 1) == TcLinkAdd);

} // namespace device_events
