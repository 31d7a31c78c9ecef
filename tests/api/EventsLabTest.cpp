// Camera events through the public interface, from simulated cameras in a
// network lab: whose handle they carry, on which thread, and what a
// callback may do from inside a delivery.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::IdOf;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

// The simulator's event ids: 40000 + the bit of "EventsEnable".
constexpr uint32_t kAcquisitionStart = 40001;
constexpr uint32_t kAcquisitionEnd = 40002;
constexpr uint32_t kAcquisitionEvents = 0x6;

struct Seen {
    hTcCamera handle;
    uint32_t id;
    std::string thread;
};

struct EventLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> seen;

    static void Callback(void* context, hTcCamera camera, const sTcCameraEvent* events,
                         uint32_t count)
    {
        auto* log = static_cast<EventLog*>(context);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard guard(log->mutex);
        for (uint32_t i = 0; i < count; ++i)
            log->seen.push_back({camera, events[i].Id, name});
        log->changed.notify_all();
    }

    std::vector<uint32_t> IdsOf(hTcCamera camera)
    {
        std::lock_guard guard(mutex);
        std::vector<uint32_t> ids;
        for (const Seen& s : seen)
            if (s.handle == camera)
                ids.push_back(s.id);
        return ids;
    }

    // Generous: only a camera that never sends fails here.
    bool WaitFor(hTcCamera camera, uint32_t id)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] {
            for (const Seen& s : seen)
                if (s.handle == camera && s.id == id)
                    return true;
            return false;
        });
    }
};

class EventsLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (hTcCamera camera : cameras)
            EXPECT_EQ(TcCameraClose(camera), TcErrNone);
        TcUnInitialize();
    }

    void Start(int count)
    {
        for (int i = 1; i <= count; ++i)
            sims.push_back(lab.addCamera("cam" + std::to_string(i), "events"));
        ASSERT_EQ(TcInitialize(), TcErrNone);
        ASSERT_TRUE(WaitForCount(uint32_t(count), 10s));
        for (const SimCamera& sim : sims) {
            hTcCamera camera = nullptr;
            ASSERT_EQ(TcCameraOpen(IdOf(sim), TcAccessMaster, &camera), TcErrNone);
            cameras.push_back(camera);
        }
    }

    static void Acquisition(hTcCamera camera, bool on)
    {
        ASSERT_EQ(TcCommandRun(camera, on ? "AcquisitionStart" : "AcquisitionStop"), TcErrNone);
    }

    NetLab lab;
    std::vector<SimCamera> sims;
    std::vector<hTcCamera> cameras;
    EventLog log;
};

} // namespace

TEST_F(EventsLab, TwoCamerasDeliverTheirEventsInOrderWithTheirOwnHandles)
{
    Start(2);
    for (hTcCamera camera : cameras) {
        ASSERT_EQ(TcAttrUint32Set(camera, "EventsEnable", kAcquisitionEvents), TcErrNone);
        ASSERT_EQ(TcCameraEventCallbackRegister(camera, &EventLog::Callback, &log), TcErrNone);
    }
    Acquisition(cameras[0], true);
    Acquisition(cameras[1], true);
    Acquisition(cameras[0], false);
    Acquisition(cameras[1], false);
    for (hTcCamera camera : cameras) {
        ASSERT_TRUE(log.WaitFor(camera, kAcquisitionEnd));
        EXPECT_EQ(log.IdsOf(camera), (std::vector<uint32_t>{kAcquisitionStart, kAcquisitionEnd}));
    }
    std::lock_guard guard(log.mutex);
    for (const Seen& s : log.seen)
        EXPECT_EQ(s.thread, "GvEventNotifier");
}

namespace {

// Calls exports from inside its delivery: UnInitialize (refused, it would
// join the very thread), an attribute read, and its own unregistration.
struct InsideCallback {
    std::mutex mutex;
    int calls = 0;
    eTcError attribute = TcErrInternalFault;
    eTcError unregistered = TcErrInternalFault;

    static void Callback(void* context, hTcCamera camera, const sTcCameraEvent*, uint32_t)
    {
        auto* self = static_cast<InsideCallback*>(context);
        TcUnInitialize();
        uint32_t enabled = 0;
        eTcError attribute = TcAttrUint32Get(camera, "EventsEnable", &enabled);
        eTcError unregistered = TcCameraEventCallbackUnRegister(camera, &Callback);
        std::lock_guard guard(self->mutex);
        ++self->calls;
        self->attribute = attribute;
        self->unregistered = unregistered;
    }
};

} // namespace

TEST_F(EventsLab, ACallbackMayCallExportsAndUnregisterItselfButNotUnInitialize)
{
    Start(1);
    hTcCamera camera = cameras[0];
    InsideCallback inside;
    ASSERT_EQ(TcAttrUint32Set(camera, "EventsEnable", kAcquisitionEvents), TcErrNone);
    ASSERT_EQ(TcCameraEventCallbackRegister(camera, &InsideCallback::Callback, &inside), TcErrNone);
    // Registered after it, so called after it for every packet.
    ASSERT_EQ(TcCameraEventCallbackRegister(camera, &EventLog::Callback, &log), TcErrNone);
    Acquisition(camera, true);
    ASSERT_TRUE(log.WaitFor(camera, kAcquisitionStart));
    Acquisition(camera, false);
    ASSERT_TRUE(log.WaitFor(camera, kAcquisitionEnd));
    std::lock_guard guard(inside.mutex);
    EXPECT_EQ(inside.calls, 1);
    EXPECT_EQ(inside.attribute, TcErrNone);
    EXPECT_EQ(inside.unregistered, TcErrNone);
    EXPECT_GT(TcCameraCount(), 0u); // the library still runs
}

// A registration made again after the camera was reopened takes the new
// handle, so events never carry a closed one.
TEST_F(EventsLab, RegisteringAgainAfterAReopenDeliversWithTheNewHandle)
{
    Start(1);
    ASSERT_EQ(TcCameraEventCallbackRegister(cameras[0], &EventLog::Callback, &log), TcErrNone);
    hTcCamera old = cameras[0];
    ASSERT_EQ(TcCameraClose(old), TcErrNone);
    cameras.clear();
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(IdOf(sims[0]), TcAccessMaster, &camera), TcErrNone);
    cameras.push_back(camera);
    ASSERT_NE(camera, old);
    ASSERT_EQ(TcCameraEventCallbackRegister(camera, &EventLog::Callback, &log), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "EventsEnable", kAcquisitionEvents), TcErrNone);
    Acquisition(camera, true);
    ASSERT_TRUE(log.WaitFor(camera, kAcquisitionStart));
    EXPECT_TRUE(log.IdsOf(old).empty());
}

namespace {

// Logs through a function of its own: a registration apart from EventLog's.
struct LaterLog {
    static void Callback(void* context, hTcCamera camera, const sTcCameraEvent* events,
                         uint32_t count)
    {
        EventLog::Callback(context, camera, events, count);
    }
};

} // namespace

// A registration ends with the close of its handle: after a reopen without
// registering anew, the old callback hears nothing, while one registered on
// the new handle (called after it for every packet, were it still there)
// hears the camera's events.
TEST_F(EventsLab, ARegistrationEndsWithTheCloseOfItsHandle)
{
    Start(1);
    ASSERT_EQ(TcCameraEventCallbackRegister(cameras[0], &EventLog::Callback, &log), TcErrNone);
    ASSERT_EQ(TcCameraClose(cameras[0]), TcErrNone);
    cameras.clear();
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(IdOf(sims[0]), TcAccessMaster, &camera), TcErrNone);
    cameras.push_back(camera);
    EventLog later;
    ASSERT_EQ(TcCameraEventCallbackRegister(camera, &LaterLog::Callback, &later), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "EventsEnable", kAcquisitionEvents), TcErrNone);
    Acquisition(camera, true);
    Acquisition(camera, false);
    ASSERT_TRUE(later.WaitFor(camera, kAcquisitionEnd));
    std::lock_guard guard(log.mutex);
    EXPECT_TRUE(log.seen.empty()) << log.seen.size() << " events after the close";
}
