// A host adapter with a scripted device behind it: a veth pair whose host
// end (10.77.0.1/24) the discoverer uses and whose far end (10.77.0.2/24)
// lives in a namespace of its own, where HostileDevices listen on port 3956.
// Events reach a log the tests wait on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "HostileDevice.h"
#include "StatusTesting.h"
#include "gige/discovery/Discoverer.h"
#include "gige/discovery/Transport.h"

// Events of one observer, in arrival order.
template <class Event>
class EventLog {
public:
    struct Entry {
        Event event;
        uint32_t id;
        uint32_t value;
    };

    void Add(Event event, uint32_t id, uint32_t value)
    {
        {
            std::lock_guard guard(mutex);
            entries.push_back({event, id, value});
        }
        changed.notify_all();
    }

    std::vector<Entry> Entries()
    {
        std::lock_guard guard(mutex);
        return entries;
    }

    size_t Count(Event event, uint32_t id)
    {
        std::lock_guard guard(mutex);
        return CountLocked(event, id);
    }

    size_t CountFor(uint32_t id)
    {
        std::lock_guard guard(mutex);
        size_t count = 0;
        for (const Entry& entry : entries)
            count += entry.id == id;
        return count;
    }

    bool WaitFor(Event event, uint32_t id, size_t count = 1, int timeoutMs = 10000)
    {
        std::unique_lock guard(mutex);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return CountLocked(event, id) >= count; });
    }

    // Waits until holds(entries) is true.
    template <class Predicate>
    bool WaitUntil(Predicate&& holds, int timeoutMs = 10000)
    {
        std::unique_lock guard(mutex);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return holds(entries); });
    }

    // The entry for event and id that came last; false when none came.
    bool Last(Event event, uint32_t id, Entry& found)
    {
        std::lock_guard guard(mutex);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->event == event && it->id == id) {
                found = *it;
                return true;
            }
        return false;
    }

private:
    size_t CountLocked(Event event, uint32_t id) const
    {
        size_t count = 0;
        for (const Entry& entry : entries)
            count += entry.event == event && entry.id == id;
        return count;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;
};

class DeviceEventLog : public pTcGigEDiscovererObserver, public EventLog<eTcDeviceEvent> {
public:
    void OnDeviceEvent(eTcDeviceEvent event, uint32_t id, uint32_t value) override
    {
        Add(event, id, value);
    }
};

class TransportEventLog : public pTcTransportObserver, public EventLog<eTcTransportEvent> {
public:
    void OnTransportEvent(eTcTransportEvent event, uint32_t id, uint32_t value) override
    {
        Add(event, id, value);
    }
};

// A camera as the script of a HostileDevice plays it: it answers discovery
// and register reads from its own few registers. Knobs may change while it
// runs.
class ScriptedCamera {
public:
    ScriptedCamera(gvcp::Mac hardwareAddress, uint32_t ip) : mac(hardwareAddress), address(ip) {}

    const gvcp::Mac mac;
    std::atomic<uint32_t> address;
    std::atomic<bool> answersDiscovery{true};
    std::atomic<bool> answersReads{true};
    // Clear: a register read is answered with its first value only.
    std::atomic<bool> concatenation{true};
    std::atomic<uint32_t> privilege{0};

    uint32_t Id() const { return gvcp::UniqueIdOf(mac); }
    std::vector<tBytes> Answer(const tBytes& command);

private:
    bool Register(uint32_t at, uint32_t& value) const;
};

HostileDevice::Script Play(std::shared_ptr<ScriptedCamera> camera);

// A hardware address under the maker's prefix, with this unique id.
inline gvcp::Mac MakerMac(uint32_t id)
{
    return gvcp::Mac{gvcp::kVendorOuiHigh, gvcp::kVendorOuiMask | id};
}

class DiscoveryLink : public ::testing::Test {
protected:
    static constexpr uint32_t kHostAddress = 0x0A4D0001;   // 10.77.0.1
    static constexpr uint32_t kDeviceAddress = 0x0A4D0002; // 10.77.0.2
    static constexpr gvcp::Mac kCameraMac{0x0254, 0x43000101};
    static constexpr gvcp::Mac kForeignMac{0x0011, 0x22334455};

    void SetUp() override;
    void TearDown() override;

    // Returns once the first broadcast went out: the discoverer listens
    // for loaders by then.
    void StartDiscoverer();
    void AwaitFirstDiscovery();
    // A further address on the far end, with a device bound to it.
    HostileDevice& AddDeviceAt(uint32_t address);
    static sockaddr_in Endpoint(uint32_t address, uint16_t port);
    static sockaddr_in LoaderPort() { return Endpoint(kHostAddress, gvcp::kPort); }
    // The camera that answers discovery and reads on the far end's first
    // address.
    std::shared_ptr<ScriptedCamera> PlayCamera(gvcp::Mac mac = kCameraMac);
    // Waits until the camera is detected and pinged reachable.
    void ExpectReachable(uint32_t id);

    std::unique_ptr<tctest::cTestNamespace> far;
    std::unique_ptr<HostileDevice> device; // any-address, port 3956, on the far end
    std::vector<std::unique_ptr<HostileDevice>> moreDevices;
    DeviceEventLog events;
    std::unique_ptr<cTcGigEDiscoverer> discoverer;
};
