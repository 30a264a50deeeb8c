// recorder-sim: plays a recorder with demonstration recordings on a pseudo-terminal (or a Unix
// socket) and prints every command it receives until it is interrupted. `recorder-sim --help`
// lists the options: the recorder's identity, counts and recordings, the link, and the faults.
#include "tools/recorder-sim/recorder_sim.h"
#include "tools/recorder-sim/sim_options.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int)
{
    g_interrupted = 1;
}

const char* CommandName(std::uint8_t command)
{
    switch (command) {
    case protocol::CmdStop:
        return "stop";
    case protocol::CmdDeleteData:
        return "delete data";
    case protocol::CmdSetDate:
        return "set date";
    case protocol::CmdSetTime:
        return "set time";
    case protocol::CmdRequestFrame:
        return "request frame";
    case protocol::CmdDeviceInfo:
        return "device information";
    case protocol::CmdStatus:
        return "status";
    default:
        return "unknown";
    }
}

void PrintEntry(const recsim::LogEntry& entry, recsim::Clock::time_point begin)
{
    const double seconds = std::chrono::duration<double>(entry.when - begin).count();
    std::printf("%10.3f s  %-18s", seconds, CommandName(entry.command));
    if (entry.frameNumber >= 0)
        std::printf(" frame %d", entry.frameNumber);
    if (entry.command == protocol::CmdDeleteData)
        std::printf(
            " ID %d, data type %d", (entry.bytes[3] & 0x0F) << 8 | entry.bytes[4], entry.bytes[3] >> 4);
    if (entry.lineSpeed > 0)
        std::printf("  at %u bit/s", entry.lineSpeed);
    std::printf("\n");
}

bool PrepareDeviceFolder(const recsim::RecorderSim& sim, const std::string& devDir)
{
    const std::string list = devDir + "/ports.txt";
    if (!sim.CreateDeviceFolder(devDir)
        || !recsim::RecorderSim::WritePortList(list, { "CP2102 USB to UART Bridge Controller (ttyUSB0)" })) {
        std::fprintf(stderr, "recorder-sim: cannot prepare %s\n", devDir.c_str());
        return false;
    }
    std::printf("TANDREL_DEV_DIR=%s TANDREL_PORT_LIST=%s\n", devDir.c_str(), list.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = recsim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "recorder-sim: %s\n(recorder-sim --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(recsim::SimUsage().c_str(), stdout);
        return 0;
    }

    recsim::RecorderSim sim(options->config);
    sim.SetFaults(options->faults);
    const bool onSocket = !options->socketPath.empty();
    const bool started = onSocket ? sim.StartSocket(options->socketPath) : sim.StartPty(options->link);
    if (!started) {
        std::fprintf(stderr, "recorder-sim: cannot open the link: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("%s\n", onSocket ? options->socketPath.c_str() : sim.SlavePath().c_str());
    if (onSocket || options->link == recsim::LinkKind::Bluetooth)
        std::printf(
            "WISTOLINK_ENDPOINT=%s\n", onSocket ? options->socketPath.c_str() : sim.SlavePath().c_str());
    else if (!options->devDir.empty() && !PrepareDeviceFolder(sim, options->devDir))
        return 1;
    std::printf("device type %d, %u bit/s, %d frames\n", options->config.deviceType,
        options->config.announcedBaud, sim.FrameCount());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::size_t shown = 0;
    const auto begin = recsim::Clock::now();
    while (!g_interrupted) {
        std::this_thread::sleep_for(recsim::Milliseconds { 200 });
        const auto log = sim.Log();
        for (; shown < log.size(); ++shown)
            PrintEntry(log[shown], begin);
        std::fflush(stdout);
    }
    sim.Stop();
    return 0;
}
