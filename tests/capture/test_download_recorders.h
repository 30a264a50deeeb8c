// Recorders for the download and capture dialog tests, and what their command logs say about
// the frames asked for and the stop commands.
#pragma once

#include "capture/protocol.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <functional>
#include <map>
#include <vector>

// A recorder of deviceType with one recording per ID of the given sample counts.
inline recsim::RecorderConfig RecorderWith(
    int deviceType, int recordsPerFrame, const std::map<int, int>& samplesById)
{
    recsim::RecorderConfig config;
    config.deviceType = deviceType;
    config.recordsPerFrame = recordsPerFrame;
    for (const auto& [id, count] : samplesById)
        config.recordings[id] = recsim::MakeRecording(id, count);
    return config;
}

inline std::vector<recsim::LogEntry> LogEntriesWhere(
    const recsim::RecorderSim& recorder, const std::function<bool(const recsim::LogEntry&)>& wanted)
{
    std::vector<recsim::LogEntry> entries = recorder.Log();
    std::erase_if(entries, [&](const recsim::LogEntry& entry) { return !wanted(entry); });
    return entries;
}

// The frame numbers of the frame requests, in the order they came.
inline std::vector<int> RequestedFrames(const recsim::RecorderSim& recorder)
{
    std::vector<int> frames;
    for (const recsim::LogEntry& entry : LogEntriesWhere(
             recorder, [](const recsim::LogEntry& e) { return e.command == protocol::CmdRequestFrame; }))
        frames.push_back(entry.frameNumber);
    return frames;
}

inline std::vector<recsim::LogEntry> RequestsOfFrame(const recsim::RecorderSim& recorder, int frame)
{
    return LogEntriesWhere(recorder, [frame](const recsim::LogEntry& e) {
        return e.command == protocol::CmdRequestFrame && e.frameNumber == frame;
    });
}

inline std::vector<recsim::LogEntry> StopCommands(const recsim::RecorderSim& recorder)
{
    return LogEntriesWhere(
        recorder, [](const recsim::LogEntry& e) { return e.command == protocol::CmdStop; });
}

// True when no frame request came after the first stop command.
inline bool NoRequestAfterTheStop(const recsim::RecorderSim& recorder)
{
    bool stopped = false;
    for (const recsim::LogEntry& entry : recorder.Log()) {
        stopped = stopped || entry.command == protocol::CmdStop;
        if (stopped && entry.command == protocol::CmdRequestFrame)
            return false;
    }
    return true;
}
