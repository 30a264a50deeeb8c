// A whole download of one day (86,400 samples) from the recorder simulator, which paces its
// output at 115,200 bit/s, 10 bits a byte. Reported: the download's time against the line's own
// time for the same bytes (line_ratio, should stay below 1.1) and the processor time of the
// whole process per download (process_cpu_s, the simulator's threads included).
// Run by hand: tandrel_bench --benchmark_filter=Download
#include "app/messages.h"
#include "app/records.h"
#include "capture/device_identity.h"
#include "capture/device_link.h"
#include "capture/download.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr int kSamples = 86400;
constexpr std::uint32_t kLineRate = 115200;

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "tandrel_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    return application;
}

class EndWatcher : public QObject {
public:
    bool done = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == WindowMessageEvent::EventType(UM_CAPTURE_DONE)) {
            done = true;
            return true;
        }
        return QObject::event(event);
    }
};

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_DownloadOneDay(benchmark::State& state)
{
    Application();
    QTemporaryDir dir;
    // Settings and ports of the benchmark's own: nothing of the user's is read or written.
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    const std::string devDir = dir.filePath(QStringLiteral("dev")).toStdString();
    const std::string portList = dir.filePath(QStringLiteral("ports")).toStdString();
    setenv("TANDREL_DEV_DIR", devDir.c_str(), 1);
    setenv("TANDREL_PORT_LIST", portList.c_str(), 1);
    g_bSerialLink = 1;

    recsim::RecorderConfig config;
    config.deviceType = 2;
    config.announcedBaud = kLineRate;
    config.recordings[1] = recsim::MakeRecording(1, kSamples);
    recsim::RecorderSim recorder(config);
    recsim::Faults faults;
    faults.paceAtAnnouncedRate = true;
    recorder.SetFaults(faults);
    if (!recorder.StartPty() || !recorder.CreateDeviceFolder(devDir, "ttyUSB0")
        || !recsim::RecorderSim::WritePortList(
            portList, { "CP2102 USB to UART Bridge Controller (ttyUSB0)" })) {
        state.SkipWithError("no simulator");
        return;
    }
    std::size_t lineBytes = 0;
    for (int frame = 0; frame < recorder.FrameCount(); ++frame)
        lineBytes += recorder.DataFrame(frame).size();
    const double lineSeconds = static_cast<double>(lineBytes) * 10.0 / kLineRate;

    double cpuSeconds = 0;
    double downloadSeconds = 0;
    for (auto _ : state) {
        ClearRecordingStores();
        CDeviceLink link;
        link.EnumeratePorts();
        link.ConnectDevice();
        if (link.m_nLinkState != kLinkConnected) {
            state.SkipWithError("not connected");
            break;
        }
        EndWatcher watcher;
        CDownloadEngine engine(link, &watcher);
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        engine.StartDownload();
        while (!watcher.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        downloadSeconds += took.count();
        state.SetIterationTime(took.count());
        engine.EndDownloadThreads(CDownloadEngine::JoinOrder::RequesterFirst);
        if (g_nIdSampleCount[0] != kSamples)
            state.SkipWithError("samples lost");
        link.m_com.Close();
    }
    const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["line_ratio"] = downloadSeconds / iterations / lineSeconds;
    state.counters["process_cpu_s"] = cpuSeconds / iterations;
    state.counters["line_s"] = lineSeconds;
    recorder.Stop();
    ClearRecordingStores();
    unsetenv("TANDREL_DEV_DIR");
    unsetenv("TANDREL_PORT_LIST");
}

BENCHMARK(BM_DownloadOneDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
