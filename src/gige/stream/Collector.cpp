#include "gige/stream/Collector.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/LineRate.h"
#include "core/SocketFilter.h"
#include "core/Trace.h"
#include "gige/stream/Assembler.h"
#include "gige/stream/BufferRing.h"
#include "gige/stream/GvspFormat.h"

cTcGigECollector::cTcGigECollector(const sTcCollectorConfig& collectorConfig, pTcResendSink& resend)
    : config(collectorConfig)
{
    SetName("GvCollec");
    Inherit(pendingQueue.Status());
    Inherit(doneQueue.Status());
    Inherit(abortSignal.Status());
    Inherit(changePortSignal.Status());
    sTcAssemblySetup setup{config.resend, config.packetSize, config.sensorWidth,
                           config.sensorHeight};
    assembler.reset(new (std::nothrow) cTcGvspAssembler(pendingQueue, doneQueue, resend, setup));
    if (!assembler) {
        Inherit(tTcStatus::NoMemory);
        return;
    }
    Inherit(NewRing(config.packetSize));
    Inherit(NewPort(config.port, port));
    if (port && port->Status().Ok())
        SizeSocketBuffer();
}

cTcGigECollector::~cTcGigECollector()
{
    StopAndWait();
}

tTcStatus cTcGigECollector::NewPort(uint16_t number, std::unique_ptr<cTcPort>& made)
{
    made.reset(new (std::nothrow) cTcPort(PortId, config.adapterMac, number));
    if (!made)
        return tTcStatus::NoMemory;
    if (made->Status().Ok()) {
        FilterSenders(*made);
        made->ReportDrops().Ignore(); // without it host drops go uncounted, nothing worse
    }
    return made->Status();
}

// A flood from other hosts is dropped by the kernel before it costs a
// wake-up or a copy; the sender check in Receive stays for what slips by
// (datagrams queued before the filter was in place).
void cTcGigECollector::FilterSenders(cTcPort& target)
{
    if (TcAcceptOnlyFrom(target.Handle(), config.cameraAddress).Ok() || filterTraced)
        return;
    filterTraced = true;
    Trace("stream socket filter refused (%s): other senders are dropped in user space",
          strerror(errno));
}

tTcStatus cTcGigECollector::NewRing(uint32_t packetSize)
{
    uint32_t size = gvsp::ReceiveSize(packetSize);
    std::unique_ptr<cTcBufferRing> made(new (std::nothrow) cTcBufferRing(kRingCount, size));
    if (!made)
        return tTcStatus::NoMemory;
    if (made->Status().Failed())
        return made->Status();
    ring = std::move(made);
    receiveSize = size;
    return tTcStatus::Success;
}

// A buffer the system caps slows nothing down until the stream bursts, so it
// is no reason to refuse the stream; what it got is said once, for whoever
// tunes the host. The port forces the size when privileged, else takes what
// net.core.rmem_max allows.
void cTcGigECollector::SizeSocketBuffer()
{
    sTcAdapter adapter{};
    uint32_t megabits = kTcAssumedLinkMbits;
    if (cTcAdapterList::Lookup(config.adapterMac, adapter).Ok())
        megabits = TcLinkSpeedMbits(adapter.name);
    uint64_t asked = std::max<uint64_t>(uint64_t{receiveSize} * kSocketBufferPackets,
                                        TcLineBytes(megabits, kBufferedLine));
    auto wanted = static_cast<uint32_t>(std::min<uint64_t>(asked, INT32_MAX / 2));
    bool granted = port->SetReceiveBufferSize(wanted).Ok();
    if (bufferTraced)
        return;
    bufferTraced = true;
    if (granted)
        Trace("stream socket buffer: %u bytes, %lld ms at %u Mbit/s", wanted,
              static_cast<long long>(kBufferedLine.count()), megabits);
    else
        Trace("stream socket buffer capped: asked %u bytes (%lld ms at %u Mbit/s), got %u "
              "(raise net.core.rmem_max)",
              wanted, static_cast<long long>(kBufferedLine.count()), megabits,
              port->ReceiveBufferSize() / 2);
}

// ---- Caller side ---------------------------------------------------------

tTcStatus cTcGigECollector::Queue(sTcFrame* frame, uint32_t slot)
{
    return pendingQueue.Push(frame, slot);
}

tTcStatus cTcGigECollector::NextDone(sTcFrame*& frame, uint32_t& slot)
{
    return doneQueue.Pop(frame, slot, true);
}

// Waits for the thread to serve the abort: one left for later would take
// frames the caller queues after this returns.
tTcStatus cTcGigECollector::AbortAll()
{
    {
        cTcWaitGuard guard(lock);
        if (active) {
            const uint64_t ticket = ++abortsAsked;
            if (tTcStatus fired = abortSignal.Fire(); fired.Failed())
                return fired;
            while (abortsServed < ticket)
                abortServed.wait(guard);
            return tTcStatus::Success;
        }
        // No thread touches the frames now.
        assembler->AbortAll();
    }
    Publish();
    return tTcStatus::Success;
}

void cTcGigECollector::GetStats(sTcStreamStats& stats)
{
    cTcGuard guard(statsMutex);
    stats = published;
}

void cTcGigECollector::GetCauses(sTcStreamCauses& causes)
{
    cTcGuard guard(statsMutex);
    causes = publishedCauses;
}

tTcStatus cTcGigECollector::ChangePort(uint16_t number)
{
    {
        cTcLockGuard guard(lock);
        if (!active)
            return ReplacePort(number);
        portChangeAsked = true;
        portChangeTo = number;
        portChanged.Reset();
    }
    if (tTcStatus fired = changePortSignal.Fire(); fired.Failed()) {
        cTcLockGuard guard(lock);
        portChangeAsked = false;
        return fired;
    }
    // The thread answers in its loop, or at its end at the latest.
    uint32_t result = 0;
    if (tTcStatus waited = portChanged.Wait(0, &result); waited.Failed())
        return waited;
    return tTcStatus::FromCode(result);
}

tTcStatus cTcGigECollector::SetPacketSize(uint32_t size)
{
    cTcLockGuard guard(lock);
    if (active)
        return tTcStatus::BadSequence;
    if (tTcStatus made = NewRing(size); made.Failed())
        return made;
    config.packetSize = size;
    assembler->SetPacketSize(size);
    if (port)
        SizeSocketBuffer();
    return tTcStatus::Success;
}

void cTcGigECollector::SetTimestampFrequency(uint64_t ticksPerSecond)
{
    assembler->SetTimestampFrequency(ticksPerSecond);
}

void cTcGigECollector::Reset()
{
    {
        cTcLockGuard guard(lock);
        if (active) {
            Report("collector reset while its thread runs: ignored");
            return;
        }
        assembler->Reset();
        hostDropped = 0;
        foreignDatagrams = 0;
    }
    cTcGuard guard(statsMutex);
    published = sTcStreamStats{};
    publishedCauses = sTcStreamCauses{};
}

uint16_t cTcGigECollector::LocalPort() const
{
    return port ? port->LocalPort() : 0;
}

tTcStatus cTcGigECollector::JoinGroup(uint32_t address)
{
    if (!port)
        return tTcStatus::NotOpen;
    tTcStatus joined = port->JoinGroup(address);
    if (joined.Ok())
        group = address;
    return joined;
}

tTcStatus cTcGigECollector::LeaveGroup()
{
    uint32_t joined = group.exchange(0);
    if (!port || joined == 0)
        return tTcStatus::Success;
    return port->LeaveGroup(joined);
}

// ---- Thread --------------------------------------------------------------

tTcStatus cTcGigECollector::OnStart()
{
    SetPriority(TcPriorityTimeCritical).Ignore(); // best effort without the privilege
    SetTimeout(static_cast<uint32_t>(kScanPeriod.count()));
    lastScan = std::chrono::steady_clock::now();
    {
        // From here until its end the thread owns the frames: a caller's
        // abort or port change in progress finishes first, later ones go
        // through the thread.
        cTcLockGuard guard(lock);
        active = true;
    }
    assembler->ClearPacketSeen();
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&abortSignal, &changePortSignal, port.get()})
        if (tTcStatus result = Attach(*signaler); result.Failed())
            return result;
    return pTcDrone::OnStart();
}

tTcStatus cTcGigECollector::OnStop(tTcStatus code)
{
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&abortSignal, &changePortSignal, port.get()})
        Detach(*signaler).Ignore(); // one that never attached is simply not there
    {
        // Under the lock with the flag, so that no abort or port change
        // asked from now on waits for a thread that is gone.
        cTcLockGuard guard(lock);
        active = false;
        assembler->AbortAll();
        abortsServed = abortsAsked;
        abortServed.notify_all();
        if (portChangeAsked) {
            portChangeAsked = false;
            portChanged.Set(ReplacePort(portChangeTo).Code());
        }
    }
    Publish();
    return pTcDrone::OnStop(code);
}

void cTcGigECollector::OnPort(int32_t)
{
    Receive();
    ScanWhenDue();
}

void cTcGigECollector::OnSignal(int32_t id)
{
    if (id == AbortSignalId)
        ServeAbort();
    else if (id == ChangePortSignalId)
        ServePortChange();
    ScanWhenDue();
}

// Serves every abort asked so far at once; a signal whose abort an earlier
// round already served does nothing, so it cannot take frames queued since.
void cTcGigECollector::ServeAbort()
{
    uint64_t asked = 0;
    {
        cTcLockGuard guard(lock);
        if (abortsServed == abortsAsked)
            return;
        asked = abortsAsked;
    }
    assembler->AbortAll();
    Publish();
    {
        cTcLockGuard guard(lock);
        abortsServed = asked;
    }
    abortServed.notify_all();
}

void cTcGigECollector::OnTick()
{
    ScanWhenDue();
}

void cTcGigECollector::Receive()
{
    uint32_t total = 0;
    uint32_t socketDrops = 0;
    if (port->ReceiveBatch(ring->Data(), kRingCount, receiveSize, sizes, sources, total,
                           &socketDrops)
            .Failed())
        return;
    NoteHostDrops(socketDrops);
    const uint32_t camera = htonl(config.cameraAddress);
    for (uint32_t i = 0; i < kRingCount; ++i) {
        // A short datagram is skipped rather than ending the batch: the ones
        // after it are off the socket already. Unused buffers have size 0.
        if (sizes[i] < gvsp::kHeaderSize)
            continue;
        if (sources[i].sin_addr.s_addr != camera) {
            foreignDatagrams.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        assembler->Packet(ring->Buffer(i), sizes[i]);
    }
    // Once per batch rather than per datagram: readers poll every 20 ms.
    Publish();
}

// The socket's count only grows; a new socket starts again from 0.
void cTcGigECollector::NoteHostDrops(uint32_t socketDrops)
{
    if (socketDrops <= socketDropsSeen)
        return;
    hostDropped += socketDrops - socketDropsSeen;
    socketDropsSeen = socketDrops;
}

// Every 100 ms, however busy the port is: datagrams that are dropped (or
// belong to other blocks) must not put off the give-ups. In between, the
// wait ends when a gap's time in the reorder window is up; with no gap
// waiting it ends only for a packet or the scan.
void cTcGigECollector::ScanWhenDue()
{
    using namespace std::chrono;
    auto now = steady_clock::now();
    auto since = now - lastScan;
    if (since >= kScanPeriod) {
        assembler->OnScan();
        lastScan = now;
        since = steady_clock::duration::zero();
    }
    assembler->RequestOverdue();
    auto wake = now + (kScanPeriod - since);
    if (pTcStreamClock::tTime due; assembler->NextDue(due))
        wake = std::min(wake, due);
    auto left = ceil<milliseconds>(wake - now).count();
    SetTimeout(static_cast<uint32_t>(left < 1 ? 1 : left));
}

void cTcGigECollector::Publish()
{
    sTcStreamCauses causes = assembler->Causes();
    causes.hostDropped = hostDropped;
    causes.wrongSender = foreignDatagrams.load(std::memory_order_relaxed);
    cTcGuard guard(statsMutex);
    published = assembler->Stats();
    publishedCauses = causes;
}

void cTcGigECollector::ServePortChange()
{
    uint16_t number;
    {
        cTcLockGuard guard(lock);
        if (!portChangeAsked)
            return;
        number = portChangeTo;
    }
    tTcStatus moved = MovePort(number);
    {
        cTcLockGuard guard(lock);
        portChangeAsked = false;
    }
    portChanged.Set(moved.Code());
}

// On the thread: the new port replaces the old one in the wait set.
tTcStatus cTcGigECollector::MovePort(uint16_t number)
{
    Detach(*port).Ignore();
    tTcStatus replaced = ReplacePort(number);
    tTcStatus attached = Attach(*port);
    return replaced.Failed() ? replaced : attached;
}

// The old port stays when the new one cannot be made.
tTcStatus cTcGigECollector::ReplacePort(uint16_t number)
{
    std::unique_ptr<cTcPort> fresh;
    if (tTcStatus made = NewPort(number, fresh); made.Failed())
        return made;
    port = std::move(fresh);
    socketDropsSeen = 0;
    SizeSocketBuffer();
    if (uint32_t joined = group.load(); joined != 0)
        port->JoinGroup(joined).Ignore(); // the stream goes on; a later leave is harmless
    return tTcStatus::Success;
}
