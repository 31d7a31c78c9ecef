// What the export frame costs per call: the readiness test, the hold on the
// handle, the camera lock and status folding, against calling the camera
// object directly under its lock.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "api/Camera.h"
#include "api/Library.h"
#include "tessra.h"

namespace {

class BenchCamera : public pTcCamera {
public:
    BenchCamera() : pTcCamera(0x42) {}
    bool AttrExists(const char* name) override { return name[0] == 'W'; }
};

void Baseline(benchmark::State& state)
{
    BenchCamera camera;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            camera.Locked([](pTcCamera& held) { return held.AttrExists("Width"); }));
}

BenchCamera exportedCamera;
hTcCamera exportedHandle = nullptr;

// Runs once around all threads of a benchmark.
void OpenExported(const benchmark::State&)
{
    TcInitializeNoDiscovery();
    if (TcLibrary()
            .Handles()
            .Add(exportedCamera.UniqueId(), &exportedCamera, exportedHandle)
            .Failed())
        std::abort(); // nothing to measure without it
}

void CloseExported(const benchmark::State&)
{
    TcUnInitialize();
}

void ThroughExport(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TcAttrExists(exportedHandle, "Width"));
}

} // namespace

BENCHMARK(Baseline)->Name("AttrCall/Baseline");
BENCHMARK(ThroughExport)
    ->Name("AttrCall/ThroughExport")
    ->Setup(OpenExported)
    ->Teardown(CloseExported);
BENCHMARK(ThroughExport)
    ->Name("AttrCall/ThroughExport4Threads")
    ->Threads(4)
    ->Setup(OpenExported)
    ->Teardown(CloseExported);
