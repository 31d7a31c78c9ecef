// A scripted packet-filter device: it answers synchronous requests as the
// test sets them up, records what the library sent, and keeps queue-frame
// requests pending until the test (or an abort) completes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gige/filter/FilterDevice.h"

namespace filtertest {

// Plays the packet-filter device from one shared script: the test sets the answers there, and the
// device that OpenDouble hands out reads them and logs what it was asked. Control answers on the
// spot, while Submit only parks the request until CompleteOldest or AbortAll takes it off the
// pending list and Complete finishes it. The script's mutex guards the call log and the pending
// list and is released before a request is completed. The script must be set before a device is
// opened and must outlive its use.
struct sCall {
    uint32_t code;
    std::vector<uint8_t> input;
};

struct sScript {
    std::mutex mutex;
    bool present = true;
    // Status word answered per request code (0 unless set).
    std::map<uint32_t, uint32_t> statusWord;
    // Requests the device itself cannot make.
    std::map<uint32_t, tTcStatus> failing;
    uint32_t boundState = filter::kStateBound;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t statistics[12] = {};
    bool refuseSubmit = false;
    // Aborts complete their requests on a thread of their own, after the
    // abort answered, as a real device may.
    bool abortLater = false;
    std::vector<sCall> calls;
    std::vector<sTcFilterRequest*> pending;
    std::vector<std::thread> completers;

    // The completers work on this script, and destroying a std::thread that was not joined ends
    // the program, so they are joined before the members go.
    ~sScript()
    {
        for (std::thread& t : completers)
            t.join();
    }

    void Put(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

    // Completes the oldest pending request.
    void CompleteOldest(uint32_t completion, const std::map<uint32_t, uint32_t>& fields = {},
                        uint32_t result = 0)
    {
        sTcFilterRequest* request = nullptr;
        {
            std::lock_guard guard(mutex);
            if (pending.empty())
                return;
            request = pending.front();
            pending.erase(pending.begin());
        }
        Complete(*request, completion, fields, result);
    }

    void Complete(sTcFilterRequest& request, uint32_t completion,
                  const std::map<uint32_t, uint32_t>& fields = {}, uint32_t result = 0)
    {
        Put(request.output + filter::kQStatus, completion);
        for (const auto& [offset, value] : fields)
            Put(request.output + offset, value);
        // Set last: the waiter may read the output as soon as it wakes, so the status word and the
        // fields must be in place by then.
        request.done.Set(result);
    }

    void AbortAll()
    {
        std::vector<sTcFilterRequest*> aborted;
        {
            std::lock_guard guard(mutex);
            // One swap takes the whole list in queueing order; a request submitted after it waits
            // for the next abort.
            aborted.swap(pending);
        }
        for (sTcFilterRequest* request : aborted)
            Complete(*request, filter::kFrameAborted);
    }
};

inline sScript* script = nullptr;

class cDouble : public pTcFilterDevice {
public:
    tTcStatus Control(uint32_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                      uint32_t outputSize) override
    {
        std::unique_lock guard(script->mutex);
        script->calls.push_back({code, std::vector<uint8_t>(input, input + inputSize)});
        if (auto failed = script->failing.find(code); failed != script->failing.end())
            return failed->second;
        // Comes after the check for scripted failures, so a request that fails leaves the caller's
        // output as it was.
        std::memset(output, 0, outputSize);
        if (code == filter::kVersion) {
            script->Put(output, script->major);
            script->Put(output + 4, script->minor);
            return tTcStatus::Success;
        }
        auto word = script->statusWord.find(code);
        script->Put(output, word == script->statusWord.end() ? 0 : word->second);
        if (code == filter::kBoundCheck)
            script->Put(output + 4, script->boundState);
        // Word 0 stays the status word, so statistics[0] is not sent; statistics[3], for example,
        // lands at byte 12.
        if (code == filter::kStatistics)
            std::memcpy(output + 4, script->statistics + 1, filter::kStatisticsOutput - 4);
        if (code == filter::kAbort) {
            if (script->abortLater) {
                script->completers.emplace_back([] { script->AbortAll(); });
            } else {
                // AbortAll locks the same mutex, which is not recursive, so holding it here would
                // deadlock.
                guard.unlock();
                script->AbortAll();
            }
        }
        return tTcStatus::Success;
    }

    tTcStatus Submit(sTcFilterRequest& request) override
    {
        std::lock_guard guard(script->mutex);
        if (script->refuseSubmit)
            return tTcStatus::Resources;
        script->calls.push_back(
            {filter::kQueueFrame,
             std::vector<uint8_t>(request.input, request.input + filter::kQueueInput)});
        // Only the address is kept, so the request must stay alive and in place until it is
        // completed.
        script->pending.push_back(&request);
        return tTcStatus::Success;
    }
};

inline tTcStatus OpenDouble(std::unique_ptr<pTcFilterDevice>& device)
{
    if (!script || !script->present)
        return tTcStatus::NotFound;
    device = std::make_unique<cDouble>();
    return tTcStatus::Success;
}

} // namespace filtertest
