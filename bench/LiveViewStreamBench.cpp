// The live view on a real stream: a simulated camera streams 1280x1024
// Mono8 at the highest frame rate it offers, the viewer shows it in its
// live view window, and a window of --seconds=S (10) counts the frames the
// camera sent (its "status" line), the frames the library completed and
// dropped, the frames the window handled and painted
// per second, and the process's CPU share. Runs itself inside a lab; the
// Qt platform comes from QT_QPA_PLATFORM (offscreen when unset; under
// Xvfb set it to xcb).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FinderFrame.h"
#include "ImageView.h"
#include "MainFrame.h"
#include "Messages.h"
#include "NetLab.h"
#include "RatioRunner.h"
#include "ThreadCpu.h"
#include "tessra.h"

namespace {

using tessra::test::NetLab;

double windowSeconds = 10;
std::uint32_t uniqueId = 0;
orvisto::CMainFrame* mainWindow = nullptr;
NetLab* lab = nullptr;

[[noreturn]] void Fail(const char* what, eTcError status)
{
    std::fprintf(stderr, "%s failed: %u\n", what, status);
    std::exit(1);
}

void RunEvents(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (static_cast<double>(clock.elapsed()) < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The camera at 1280x1024 Mono8 and its highest frame rate, set before the
// viewer opens it.
void SetUpCamera()
{
    hTcCamera camera = nullptr;
    if (eTcError opened = TcCameraOpen(uniqueId, TcAccessMaster, &camera); opened != TcErrNone)
        Fail("TcCameraOpen", opened);
    TcAttrEnumSet(camera, "PixelFormat", "Mono8");
    TcAttrUint32Set(camera, "Width", 1280);
    TcAttrUint32Set(camera, "Height", 1024);
    TcAttrUint32Set(camera, "StreamBytesPerSecond", 125'000'000);
    float lowest = 0, highest = 0;
    if (TcAttrRangeFloat32(camera, "FrameRate", &lowest, &highest) == TcErrNone)
        TcAttrFloat32Set(camera, "FrameRate", highest);
    TcCameraClose(camera);
}

// The frames the simulated camera has sent so far ("frames=N" in its status).
double FramesSent()
{
    const std::string status = lab->control("cam-a", "status");
    const std::size_t at = status.find(" frames=");
    return at == std::string::npos ? 0 : std::strtod(status.c_str() + at + 8, nullptr);
}

std::uint32_t Stat(hTcCamera camera, const char* name)
{
    std::uint32_t value = 0;
    TcAttrUint32Get(camera, name, &value);
    return value;
}

void Viewer(benchmark::State& state)
{
    PostMessage<orvisto::CameraActionMessage>(mainWindow, {uniqueId, orvisto::kActionLiveView});
    RunEvents(3); // warm-up
    const orvisto::CameraEntry* entry = mainWindow->Entry(uniqueId);
    auto* live = entry ? qobject_cast<orvisto::CFinderFrame*>(entry->live) : nullptr;
    if (!live) {
        state.SkipWithError("no live view");
        return;
    }
    for (auto _ : state) {
        const double sent = FramesSent();
        const std::uint32_t completed = Stat(entry->handle, "StatFramesCompleted");
        const std::uint32_t dropped = Stat(entry->handle, "StatFramesDropped");
        const std::uint64_t good = live->GoodFrames();
        const std::uint64_t painted = live->View()->PaintedFrames();
        const std::int64_t cpu = TcProcessCpuNs();
        RunEvents(windowSeconds);
        state.SetIterationTime(windowSeconds);
        state.counters["sent_fps"] = (FramesSent() - sent) / windowSeconds;
        state.counters["received_fps"] =
            (Stat(entry->handle, "StatFramesCompleted") - completed) / windowSeconds;
        state.counters["dropped"] = Stat(entry->handle, "StatFramesDropped") - dropped;
        state.counters["handled_fps"] =
            static_cast<double>(live->GoodFrames() - good) / windowSeconds;
        state.counters["painted_fps"] =
            static_cast<double>(live->View()->PaintedFrames() - painted) / windowSeconds;
        state.counters["cpu_share"] =
            static_cast<double>(TcProcessCpuNs() - cpu) / 1e9 / windowSeconds;
    }
    live->RequestClose();
    RunEvents(0.5);
}

} // namespace

int main(int argc, char** argv)
{
    const int status = NetLab::runInside(argc, argv);
    if (status >= 0)
        return status;
    windowSeconds = TcTakeSecondsArgument(argc, argv, windowSeconds);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    orvisto::RegisterMessages();
    NetLab theLab; // removes the camera at the end
    lab = &theLab;
    theLab.addCamera("cam-a", "mono");
    if (eTcError initialised = TcInitialize(); initialised != TcErrNone)
        Fail("TcInitialize", initialised);
    for (int i = 0; i < 250 && TcCameraCount() == 0; ++i)
        RunEvents(0.02);
    sTcCameraInfo info{};
    std::uint32_t connected = 0;
    if (TcCameraList(&info, 1, &connected) != 1)
        Fail("TcCameraList", TcErrNotFound);
    uniqueId = info.UniqueId;
    SetUpCamera();
    mainWindow = new orvisto::CMainFrame;
    mainWindow->show();
    benchmark::RegisterBenchmark("LiveViewStream/Viewer", Viewer)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    const int result = TcRunRatioBenchmarks(argc, argv);
    delete mainWindow;
    TcUnInitialize();
    return result;
}
