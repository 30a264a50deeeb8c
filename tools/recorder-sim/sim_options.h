// The command line of the recorder-sim program: what recorder it plays, where, and which fault
// knobs are turned. Kept apart from main() so that every option can be checked in-process.
#pragma once

#include "tools/recorder-sim/recorder_sim.h"

#include <optional>
#include <string>
#include <vector>

namespace recsim {

struct SimOptions {
    RecorderConfig config; // recordings filled from ids, seconds and start
    Faults faults;
    int ids = 2; // recordings 1 .. ids
    int seconds = 3600; // samples per recording
    protocol::ClockFields start { 2024, 3, 15, 13, 45, 30 };
    std::string socketPath; // a Unix socket instead of a pseudo-terminal
    std::string devDir; // a device folder and port list for the program
    LinkKind link = LinkKind::Serial;
    bool help = false;
};

// The options of args (argv without the program name). On a bad option, nothing and the reason
// in error.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error);

// The text of --help.
std::string SimUsage();

} // namespace recsim
