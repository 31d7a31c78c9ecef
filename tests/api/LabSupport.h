// Helpers of the public-interface lab tests: camera ids and addresses as the
// exports take them, a recorder of link events, waits on the camera count,
// and a fixture holding one simulated camera opened as master.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NetLab.h"
#include "tessra.h"

namespace labsupport {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline uint32_t IdOf(const tessra::test::SimCamera& camera)
{
    unsigned b[6] = {};
    std::sscanf(camera.mac.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    return b[3] << 16 | b[4] << 8 | b[5];
}

// An attribute's value, with a test failure naming it when the get fails.
inline uint32_t AttrNumber(hTcCamera camera, const char* name)
{
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TcAttrUint32Get(camera, name, &value), TcErrNone) << name;
    return value;
}

inline std::string AttrText(hTcCamera camera, const char* name)
{
    char text[64] = {};
    EXPECT_EQ(TcAttrStringGet(camera, name, text, sizeof text, nullptr), TcErrNone) << name;
    return text;
}

// Network order, as the exports take it.
inline uint32_t AddressOf(const std::string& ip)
{
    return inet_addr(ip.c_str());
}

// Link events as a callback sees them.
struct LinkLog {
    std::mutex mutex;
    std::vector<std::pair<eTcLinkEvent, uint32_t>> events;
    std::vector<std::string> threads;

    static void Callback(void* context, eTcInterface, eTcLinkEvent event, uint32_t id)
    {
        auto* log = static_cast<LinkLog*>(context);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard guard(log->mutex);
        log->events.emplace_back(event, id);
        log->threads.emplace_back(name);
    }

    int Count(eTcLinkEvent event, uint32_t id)
    {
        std::lock_guard guard(mutex);
        int count = 0;
        for (auto& [kind, which] : events)
            count += kind == event && which == id;
        return count;
    }

    // The events of one camera, in order.
    std::vector<eTcLinkEvent> Of(uint32_t id)
    {
        std::lock_guard guard(mutex);
        std::vector<eTcLinkEvent> kinds;
        for (auto& [kind, which] : events)
            if (which == id)
                kinds.push_back(kind);
        return kinds;
    }

    bool WaitFor(eTcLinkEvent event, uint32_t id, int count, std::chrono::milliseconds limit)
    {
        auto until = Clock::now() + limit;
        while (Count(event, id) < count) {
            if (Clock::now() > until)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
};

inline bool WaitForCount(uint32_t count, std::chrono::milliseconds limit)
{
    auto until = Clock::now() + limit;
    while (TcCameraCount() != count) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// One simulated camera of a profile, found and opened as master.
class OneCameraLab : public ::testing::Test {
protected:
    void Start(const char* profile)
    {
        sim = lab.addCamera("cam1", profile);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        ASSERT_TRUE(WaitForCount(1, std::chrono::seconds(10)));
        ASSERT_EQ(TcCameraOpen(IdOf(sim), TcAccessMaster, &camera), TcErrNone);
    }

    void TearDown() override
    {
        if (camera) {
            EXPECT_EQ(TcCameraClose(camera), TcErrNone);
        }
        TcUnInitialize();
    }

    uint32_t Number(const char* name) { return AttrNumber(camera, name); }
    std::string Text(const char* name) { return AttrText(camera, name); }

    std::string Entry(const char* name)
    {
        char text[64] = {};
        EXPECT_EQ(TcAttrEnumGet(camera, name, text, sizeof text, nullptr), TcErrNone) << name;
        return text;
    }

    // What the camera holds, read past the attributes.
    uint32_t Register(uint32_t address)
    {
        uint32_t value = 0;
        uint32_t done = 0;
        EXPECT_EQ(_Tc_Factory_Test_10(camera, 1, &address, &value, &done), TcErrNone);
        return value;
    }

    tessra::test::NetLab lab;
    tessra::test::SimCamera sim;
    hTcCamera camera = nullptr;
};

} // namespace labsupport
