// The packet-ring engine as a filter device: requests by stream key, one
// ring stream per configured key.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "core/Adapters.h"
#include "core/Locker.h"
#include "core/Trace.h"
#include "gige/filter/FilterDevice.h"
#include "gige/filter/PacketRingStream.h"
#include "tessra.h"

namespace {

// Fields are copied out with memcpy because a request is a plain byte buffer whose offsets need
// not be aligned. The value keeps the byte order it has in the buffer, so a field in network order
// still has to be converted by the caller.
uint32_t Get32(const uint8_t* input, uint32_t offset)
{
    uint32_t value;
    memcpy(&value, input + offset, sizeof value);
    return value;
}

uint16_t Get16(const uint8_t* input, uint32_t offset)
{
    uint16_t value;
    memcpy(&value, input + offset, sizeof value);
    return value;
}

// The counterpart of Get32: it writes in host byte order and checks no bounds. Control has
// compared the buffer with OutputSizeOf before anything is written.
void Put32(uint8_t* output, uint32_t offset, uint32_t value)
{
    memcpy(output + offset, &value, sizeof value);
}

// Adapter MAC and stream port, as one number.
uint64_t KeyOf(const uint8_t mac[6], uint16_t port)
{
    // The six MAC bytes fill the first six bytes of the number and the port the last two, so all
    // eight are set. One adapter with ports 5000 and 5001 gives two keys, hence two independent
    // streams.
    uint64_t key = 0;
    memcpy(&key, mac, 6);
    memcpy(reinterpret_cast<uint8_t*>(&key) + 6, &port, 2);
    return key;
}

// The key at the start of a keyed input or a queue-frame request.
uint64_t KeyOf(const uint8_t* input)
{
    uint16_t port;
    memcpy(&port, input + 6, sizeof port);
    return KeyOf(input, port);
}

// TESSRA_PACKET_RING: "0" switches the engine off, "1" insists on it.
enum class eWish { Default, Off, Required };

// Only the exact strings count: unset, empty, "01" or "yes" all give Default. The environment is
// read again on each call.
eWish Wish()
{
    const char* value = getenv("TESSRA_PACKET_RING");
    if (value && strcmp(value, "0") == 0)
        return eWish::Off;
    if (value && strcmp(value, "1") == 0)
        return eWish::Required;
    return eWish::Default;
}

// Holds the configured streams by key. A stream enters the map through Configure and leaves it
// through kUnregister, a new Configure with the same key, or the end of the device; start, stop,
// abort and queued frames find it by key in between.
class cTcPacketRingDevice : public pTcFilterDevice {
public:
    tTcStatus Control(uint32_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                      uint32_t outputSize) override;
    tTcStatus Submit(sTcFilterRequest& request) override;

private:
    // Both return the status word that Control puts at offset 0 of the output.
    uint32_t Configure(const uint8_t* input);
    uint32_t Keyed(uint32_t code, const uint8_t* input, uint8_t* output);
    static uint32_t BoundState(const uint8_t* input);

    // Held across the calls into a stream, not just the lookup, so no other thread can erase a
    // stream that is in use.
    cTcMutex mutex{{"ring streams", eTcLockLevel::RingStreams}};
    std::map<uint64_t, std::unique_ptr<cTcRingStream>> streams TC_GUARDED_BY(mutex);
};

// The least input a code needs. Start, stop, abort, statistics, causes and the bound check share
// the default size; a new code with a larger input needs its own case, or Control lets short
// buffers through.
uint32_t InputSizeOf(uint32_t code)
{
    switch (code) {
    case filter::kConfigure:
        return filter::kConfigureInput;
    case filter::kUnregister:
        return filter::kUnregisterInput;
    case filter::kVersion:
        return filter::kVersionInput;
    default:
        return filter::kKeyedInput;
    }
}

uint32_t OutputSizeOf(uint32_t code)
{
    switch (code) {
    case filter::kStatistics:
        return filter::kStatisticsOutput;
    case filter::kCauses:
        return filter::kCausesOutput;
    case filter::kBoundCheck:
        return filter::kBoundOutput;
    case filter::kVersion:
        return filter::kVersionOutput;
    default:
        return filter::kStatusOutput;
    }
}

// The return value tells only whether the request was understood. A refused configure or start
// still returns Success, with the refusal in the output's first word, so callers must check both.
tTcStatus cTcPacketRingDevice::Control(uint32_t code, const uint8_t* input, uint32_t inputSize,
                                       uint8_t* output, uint32_t outputSize)
{
    switch (code) {
    case filter::kConfigure:
    case filter::kUnregister:
    case filter::kStart:
    case filter::kStop:
    case filter::kAbort:
    case filter::kStatistics:
    case filter::kCauses:
    case filter::kBoundCheck:
    case filter::kVersion:
        break;
    default:
        return tTcStatus::NotSupported;
    }
    // Larger buffers are accepted; the handlers below read and write at fixed offsets without
    // further checks.
    if (!input || !output || inputSize < InputSizeOf(code) || outputSize < OutputSizeOf(code))
        return tTcStatus::BadParameter;
    // Clears the whole buffer, so words that a handler leaves unwritten, such as the counters of a
    // refused statistics request, read as zero.
    memset(output, 0, outputSize);
    if (code == filter::kVersion) {
        Put32(output, 0, TC_VERSION_MAJOR);
        Put32(output, 4, TC_VERSION_MINOR);
        return tTcStatus::Success;
    }
    if (code == filter::kBoundCheck) {
        Put32(output, 4, BoundState(input));
        return tTcStatus::Success;
    }
    uint32_t status = code == filter::kConfigure ? Configure(input) : Keyed(code, input, output);
    Put32(output, 0, status);
    return tTcStatus::Success;
}

// The input starts with the adapter's MAC. The result is zero unless the engine is not switched
// off, the adapter exists and this process can open a packet socket; no configured stream is
// needed.
uint32_t cTcPacketRingDevice::BoundState(const uint8_t* input)
{
    sTcAdapter adapter{};
    if (Wish() == eWish::Off || cTcAdapterList::Lookup(input, adapter).Failed() ||
        !cTcPacketRing::CanOpenPacketSocket())
        return 0;
    return filter::kStateBound;
}

uint32_t cTcPacketRingDevice::Configure(const uint8_t* input)
{
    sTcAdapter adapter{};
    if (cTcAdapterList::Lookup(input + filter::kCfgAdapterMac, adapter).Failed()) {
        Trace("packet ring: no adapter with the stream's MAC address");
        return filter::kStatusRefused;
    }
    // The address arrives in network order and is matched in host order; the ports are taken as
    // they stand.
    uint32_t camera = ntohl(Get32(input, filter::kCfgCameraIp));
    uint16_t port = Get16(input, filter::kCfgStreamPort);
    if (camera == 0xFFFFFFFF || camera == 0 || port == 0)
        return filter::kStatusRefused;
    sTcRingStreamConfig config;
    config.interfaceIndex = adapter.index;
    config.match = {camera, port};
    config.controlPort = Get16(input, filter::kCfgControlPort);
    config.setup.packetSize = Get32(input, filter::kCfgPacketSize);
    config.setup.resend = input[filter::kCfgResend] != 0;
    config.setup.sensorWidth = Get32(input, filter::kCfgSensorWidth);
    config.setup.sensorHeight = Get32(input, filter::kCfgSensorHeight);
    // Built before the lock is taken, so other streams' requests don't wait for the setup. A
    // failure returns before the map is touched and leaves a stream already under this key
    // running.
    std::unique_ptr<cTcRingStream> stream(new (std::nothrow) cTcRingStream(config));
    if (!stream || stream->Status().Failed())
        return filter::kStatusRefused;
    cTcGuard guard(mutex);
    // Configured again: the old stream ends first, its requests aborted.
    streams[KeyOf(input + filter::kCfgAdapterMac, port)] = std::move(stream);
    return filter::kStatusSuccess;
}

// Serves the codes that need a configured stream; an unknown key is refused, so Configure has to
// come first.
uint32_t cTcPacketRingDevice::Keyed(uint32_t code, const uint8_t* input, uint8_t* output)
{
    cTcGuard guard(mutex);
    auto found = streams.find(KeyOf(input));
    if (found == streams.end())
        return filter::kStatusRefused;
    cTcRingStream& stream = *found->second;
    switch (code) {
    case filter::kUnregister:
        // Destroys the stream, so the reference above must not be used after this.
        streams.erase(found);
        break;
    case filter::kStart:
        if (tTcStatus started = stream.Start(); started.Failed()) {
            Trace("packet ring: stream on port %u not started: %u",
                  stream.Config().match.streamPort, started.Code());
            return filter::kStatusRefused;
        }
        break;
    case filter::kStop:
        stream.Stop();
        break;
    case filter::kAbort:
        stream.Abort();
        break;
    case filter::kStatistics: {
        sTcStreamStats stats = stream.Stats();
        Put32(output, filter::kStResent, stats.packetsResent);
        Put32(output, filter::kStRequested, stats.packetsRequested);
        Put32(output, filter::kStReceived, stats.packetsReceived);
        Put32(output, filter::kStMissed, stats.packetsMissed);
        Put32(output, filter::kStErroneous, stats.packetsErroneous);
        Put32(output, filter::kStDropped, stats.framesDropped);
        Put32(output, filter::kStCompleted, stats.framesCompleted);
        Put32(output, filter::kStRecovered, stats.framesRecovered);
        // The stream runs at one tick per millisecond.
        Put32(output, filter::kStIntervalTicks, static_cast<uint32_t>(stats.frameInterval + 0.5f));
        break;
    }
    case filter::kCauses: {
        sTcStreamCauses causes = stream.Causes();
        // The order is the output layout: after the status word, hostDropped lands at offset 4 and
        // wrongSender at 28. Reordering the list changes what callers read.
        const uint32_t counts[] = {causes.hostDropped, causes.recovered, causes.givenUp,
                                   causes.late,        causes.duplicate, causes.reordered,
                                   causes.wrongSender};
        uint32_t offset = 4;
        for (uint32_t count : counts) {
            Put32(output, offset, count);
            offset += 4;
        }
        break;
    }
    default:
        break;
    }
    return filter::kStatusSuccess;
}

// Unlike a keyed request, a missing stream is reported in the return value, as NotFound; otherwise
// the stream's own answer is passed on.
tTcStatus cTcPacketRingDevice::Submit(sTcFilterRequest& request)
{
    cTcGuard guard(mutex);
    auto found = streams.find(KeyOf(request.input));
    if (found == streams.end())
        return tTcStatus::NotFound;
    return found->second->Submit(request);
}

} // namespace

// NotFound means that streams should go on without the engine, while AccessDenied and NoMemory are
// real errors. The caller's pointer is replaced only once both checks have passed.
tTcStatus TcOpenPacketRingDevice(std::unique_ptr<pTcFilterDevice>& device)
{
    eWish wish = Wish();
    if (wish == eWish::Off) {
        Trace("packet ring: switched off (TESSRA_PACKET_RING=0); streams use the collector");
        return tTcStatus::NotFound;
    }
    if (!cTcPacketRing::CanOpenPacketSocket()) {
        Trace("packet ring: no packet sockets for this process (needs CAP_NET_RAW: "
              "setcap cap_net_raw+ep on the program)");
        // Asked for explicitly: an error rather than a quiet fall-back.
        return wish == eWish::Required ? tTcStatus::AccessDenied : tTcStatus::NotFound;
    }
    device.reset(new (std::nothrow) cTcPacketRingDevice);
    return device ? tTcStatus::Success : tTcStatus::NoMemory;
}
