// The session's stream channel and packet-size calls.
#include "core/Adapters.h"
#include "gige/control/PacketSizeSearch.h"
#include "gige/control/Session.h"
#include "gige/stream/StreamChannel.h"

// Most calls here pass straight to the session's stream channel and hand back its answer, so
// stream must be set before they are used. Packet-size adjustment is the exception: it needs
// control of the device, finds the host's address, searches for a size and writes the result to
// the device. The address comes from the target, or from a lookup by adapter MAC when the target
// holds 0.
tTcStatus cTcGigESession::HostAddress(uint32_t& address) const
{
    address = target.adapterAddress;
    if (address != 0)
        return tTcStatus::Success;
    sTcAdapter adapter{};
    // A found adapter may still have no address, so 0 counts as failure too; address then stays 0.
    if (cTcAdapterList::Lookup(target.adapterMac, adapter).Failed() || adapter.address == 0)
        return tTcStatus::Network;
    address = adapter.address;
    return tTcStatus::Success;
}

tTcStatus cTcGigESession::SetStreaming(bool on)
{
    return stream->SetStreaming(on);
}

bool cTcGigESession::Streaming() const
{
    return stream->Streaming();
}

tTcStatus cTcGigESession::QueueFrame(sTcFrame* frame, uint32_t slot)
{
    return stream->QueueFrame(frame, slot);
}

tTcStatus cTcGigESession::NextFrame(sTcFrame*& frame, uint32_t& slot)
{
    return stream->NextFrame(frame, slot);
}

tTcStatus cTcGigESession::FlushFrames()
{
    return stream->FlushFrames();
}

bool cTcGigESession::GetStreamStats(sTcStreamStats& stats)
{
    return stream->GetStats(stats);
}

bool cTcGigESession::GetStreamCauses(sTcStreamCauses& causes)
{
    return stream->GetCauses(causes);
}

bool cTcGigESession::UsesFilter() const
{
    return stream->UsesFilter();
}

void cTcGigESession::SetMulticastGroup(uint32_t group)
{
    stream->SetMulticastGroup(group);
}

uint32_t cTcGigESession::MulticastGroup() const
{
    return stream->MulticastGroup();
}

void cTcGigESession::SetMulticast(bool on)
{
    stream->SetMulticast(on);
}

bool cTcGigESession::Multicast() const
{
    return stream->Multicast();
}

tTcStatus cTcGigESession::AdjustPacketSize(uint32_t maximum)
{
    if (!IsMaster())
        return tTcStatus::Forbidden;
    // Both bounds are accepted; anything outside is refused before the search starts.
    if (maximum < cTcPacketSizeSearch::kSmallest || maximum > cTcPacketSizeSearch::kLargest)
        return tTcStatus::BadParameter;
    uint32_t host = 0;
    if (tTcStatus found = HostAddress(host); found.Failed())
        return found;
    uint32_t size = 0;
    {
        // The scope destroys the search before the final register write below. A failed search
        // leaves packetSize unassigned here.
        cTcPacketSizeSearch search(*this, host, maximum);
        if (tTcStatus searched = search.Run(size); searched.Failed())
            return searched;
    }
    packetSize = size;
    return WriteRegister(gvcp::reg::kStreamPacketSize, size | gvcp::reg::kStreamDoNotFragment);
}
