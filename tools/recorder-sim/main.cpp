// recorder-sim: plays a recorder with a few demonstration recordings on a pseudo-terminal (or a
// Unix socket) and prints every command it receives until it is interrupted.
//
//   recorder-sim [--type N] [--baud N] [--ids N] [--seconds N] [--socket PATH] [--dev-dir DIR]
//                [--link serial|bluetooth]
//
// --link bluetooth makes the pseudo-terminal stand for the Bluetooth library's endpoint
// (WISTOLINK_ENDPOINT), whose frame requests always carry the frame number high byte first.
// With --dev-dir it also creates DIR/ttyUSB0 pointing at the pseudo-terminal and DIR/ports.txt,
// ready for TANDREL_DEV_DIR and TANDREL_PORT_LIST.
#include "tools/recorder-sim/recorder_sim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int)
{
    g_interrupted = 1;
}

struct Options {
    int deviceType = 2;
    std::uint32_t baud = 115200;
    int ids = 2;
    int seconds = 3600;
    std::string socketPath;
    std::string devDir;
    recsim::LinkKind link = recsim::LinkKind::Serial;
};

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        long number = 0;
        if (name == "--type" && ParseNumber(value, 0, 65535, number))
            options.deviceType = static_cast<int>(number);
        else if (name == "--baud" && ParseNumber(value, 1, 4000000, number))
            options.baud = static_cast<std::uint32_t>(number);
        else if (name == "--ids" && ParseNumber(value, 0, 127, number))
            options.ids = static_cast<int>(number);
        else if (name == "--seconds" && ParseNumber(value, 0, 518400, number))
            options.seconds = static_cast<int>(number);
        else if (name == "--socket")
            options.socketPath = value;
        else if (name == "--dev-dir")
            options.devDir = value;
        else if (name == "--link"
            && (std::strcmp(value, "serial") == 0 || std::strcmp(value, "bluetooth") == 0))
            options.link
                = std::strcmp(value, "serial") == 0 ? recsim::LinkKind::Serial : recsim::LinkKind::Bluetooth;
        else
            return false;
    }
    return true;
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

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
            "usage: recorder-sim [--type N] [--baud N] [--ids N] [--seconds N] [--socket PATH] [--dev-dir "
            "DIR]\n");
        return 2;
    }
    recsim::RecorderConfig config;
    config.deviceType = options.deviceType;
    config.announcedBaud = options.baud;
    for (int id = 1; id <= options.ids; ++id)
        config.recordings[id] = recsim::MakeRecording(id, options.seconds);

    recsim::RecorderSim sim(config);
    const bool started
        = options.socketPath.empty() ? sim.StartPty(options.link) : sim.StartSocket(options.socketPath);
    if (!started) {
        std::fprintf(stderr, "recorder-sim: cannot open the link: %s\n", std::strerror(errno));
        return 1;
    }
    if (options.socketPath.empty())
        std::printf("%s\n", sim.SlavePath().c_str());
    else
        std::printf("%s\n", options.socketPath.c_str());
    if (!options.devDir.empty() && options.socketPath.empty()) {
        const std::string list = options.devDir + "/ports.txt";
        if (!sim.CreateDeviceFolder(options.devDir)
            || !recsim::RecorderSim::WritePortList(
                list, { "CP2102 USB to UART Bridge Controller (ttyUSB0)" })) {
            std::fprintf(stderr, "recorder-sim: cannot prepare %s\n", options.devDir.c_str());
            return 1;
        }
        std::printf("TANDREL_DEV_DIR=%s TANDREL_PORT_LIST=%s\n", options.devDir.c_str(), list.c_str());
    }
    std::printf("device type %d, %u bit/s, %d frames\n", options.deviceType, options.baud, sim.FrameCount());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::size_t shown = 0;
    const auto begin = recsim::Clock::now();
    while (!g_interrupted) {
        std::this_thread::sleep_for(recsim::Milliseconds { 200 });
        const auto log = sim.Log();
        for (; shown < log.size(); ++shown) {
            const auto& entry = log[shown];
            const double seconds = std::chrono::duration<double>(entry.when - begin).count();
            std::printf("%10.3f s  %-18s", seconds, CommandName(entry.command));
            if (entry.frameNumber >= 0)
                std::printf(" frame %d", entry.frameNumber);
            if (entry.lineSpeed > 0)
                std::printf("  at %u bit/s", entry.lineSpeed);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    sim.Stop();
    return 0;
}
