// A recorder simulator: plays a pulse-oximetry recorder on a pseudo-terminal (the serial link) or
// on a Unix socket (the Bluetooth library's test endpoint, WISTOLINK_ENDPOINT).
//
// It answers the commands of the wire protocol from its configuration: the device information,
// the status with its three frame counts, the data frames that carry its recordings packed in the
// device type's byte order, and the acknowledgements of delete and clock commands, which change
// its state. Every command it receives is logged with a steady-clock time and the line speed in
// force on the pseudo-terminal. Fault knobs make it stay silent, answer late, split or corrupt
// its answers, or pace its output at the announced rate.
//
// All public functions are thread-safe. Two threads serve the link: a reader that parses and
// logs the commands the moment they arrive and decides each answer, and a writer that sends the
// answers in order, each at its due time.
#pragma once

#include "app/records.h"
#include "capture/protocol.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace recsim {

struct SharedFd;

using Milliseconds = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

enum class LinkKind {
    Serial,
    Bluetooth,
};

struct RecorderConfig {
    int deviceType = 2;
    std::uint32_t announcedBaud = 115200;
    std::uint32_t info2 = 0;
    std::array<std::uint8_t, 3> version1 { 1, 0, 0 };
    std::array<std::uint8_t, 3> version2 { 1, 0, 0 };
    // Recordings by ID (1 to 127). The data frames carry them in ID order, recordsPerFrame
    // records to a frame (512 gives L = 4,096, at most 524 fit). Samples go out as they are,
    // with their own id fields: a sample with id 0 makes a record the program skips.
    std::map<int, std::vector<SampleRecord>> recordings;
    int recordsPerFrame = 512;
    // Count A of the status reply; by default the number of frames the recordings fill.
    std::optional<int> framesAnnounced;
    int countB = 0;
    int countC = 0;
    // The word of the last data frame (kEndWordLast, kEndWordStop, or 0 for none).
    std::uint16_t lastFrameWord = protocol::kEndWordLast;
};

// Stay silent for the answers first .. first + count - 1 (0-based) of one command kind; with a
// frame number, only frame requests of that frame count.
struct SilenceRule {
    std::uint8_t command = 0;
    int frame = -1;
    int first = 0;
    int count = 1;
};

struct SplitRule {
    int pieces = 2;
    Milliseconds gap { 20 };
};

struct Faults {
    std::vector<SilenceRule> silences;
    std::map<std::uint8_t, Milliseconds> delays; // per command byte
    std::map<int, Milliseconds> frameDelays; // per frame number, in place of the command's delay
    // Per frame number: only the first answer of that frame is this late, in place of the others.
    std::map<int, Milliseconds> firstAnswerDelays;
    // Per frame number: the first answer of that frame stops after this many bytes.
    std::map<int, std::size_t> cutFrames;
    std::set<int> doubledFrames; // frame numbers whose first answer carries the frame twice
    std::map<std::uint8_t, SplitRule> splits; // per command byte: several writes with gaps
    std::set<int> strayByteBeforeFrame; // frame numbers preceded by one stray 0x00 byte
    std::map<std::uint8_t, std::uint8_t> statusBytes; // per command byte: the status byte sent
    std::map<std::uint8_t, std::uint16_t> lengthFields; // per command byte: the length field sent
    std::map<std::uint8_t, int> bytesAfterReply; // per command byte: 0xEE bytes sent after the message
    int extraDataBytes = 0; // 0xEE bytes after the records of every data frame, counted in its length
    std::optional<int> endWordOnFrame; // this frame carries kEndWordLast
    std::optional<int> endFrameAfterFrame; // this frame is followed by an empty frame with kEndWordLast
    bool paceAtAnnouncedRate = false; // 10 bits a byte at announcedBaud
};

struct LogEntry {
    Clock::time_point when;
    protocol::Command bytes {};
    std::uint8_t command = 0;
    int frameNumber = -1; // frame requests only
    std::uint32_t lineSpeed = 0; // bit/s in force on the pseudo-terminal; 0 on a socket
};

struct Deletion {
    int id = 0;
    int dataType = 0;
    friend bool operator==(const Deletion&, const Deletion&) = default;
};

class RecorderSim {
public:
    explicit RecorderSim(RecorderConfig config = {});
    ~RecorderSim();
    RecorderSim(const RecorderSim&) = delete;
    RecorderSim& operator=(const RecorderSim&) = delete;

    // Opens a pseudo-terminal and serves its master side; false when it could not be opened. A
    // pseudo-terminal may also stand for the Bluetooth library's endpoint, whose frame requests
    // carry the frame number high byte first for every device type.
    bool StartPty(LinkKind link = LinkKind::Serial);
    // Listens on a Unix stream socket at path and serves one client at a time.
    bool StartSocket(const std::string& path);
    void Stop();

    // The pseudo-terminal's slave path ("/dev/pts/N"); empty on a socket.
    std::string SlavePath() const;

    // Creates dir (if needed) with a symlink name -> SlavePath(), for TANDREL_DEV_DIR.
    bool CreateDeviceFolder(const std::string& dir, const std::string& name = "ttyUSB0") const;
    // Writes one friendly port name a line, for TANDREL_PORT_LIST.
    static bool WritePortList(const std::string& file, const std::vector<std::string>& friendlyNames);

    void SetConfig(const RecorderConfig& config);
    RecorderConfig Config() const;
    void SetFaults(const Faults& faults);

    // The state the commands changed.
    std::map<int, std::vector<SampleRecord>> Recordings() const;
    std::vector<Deletion> Deletions() const;
    // The clock from the last CmdSetDate and CmdSetTime, once both have arrived.
    std::optional<protocol::ClockFields> ClockSetting() const;

    // The frames the recordings fill, as count A announces them by default.
    int FrameCount() const;
    // The data frame the recorder sends for a frame request, without faults.
    std::vector<std::uint8_t> DataFrame(int frameNumber) const;

    // Bytes sent to the program on the pseudo-terminal that it has not read yet; 0 on a socket.
    std::size_t UnreadByProgram() const;

    std::vector<LogEntry> Log() const;
    int CountOf(std::uint8_t command) const;
    void ClearLog();
    // Waits until at least count commands of this kind are in the log; false on time-out.
    bool WaitForCommands(std::uint8_t command, int count, Milliseconds timeout) const;
    // Waits until the writer has sent every answer decided so far; false on time-out.
    bool WaitUntilIdle(Milliseconds timeout) const;

private:
    struct Answer {
        std::vector<std::uint8_t> bytes;
        Clock::time_point due;
        SplitRule split { 1, Milliseconds { 0 } };
        std::uint64_t connection = 0;
    };

    bool StartThreads();
    void ReaderLoop();
    void WriterLoop();
    int AcceptClient();
    void HandleInput(std::vector<std::uint8_t>& input, std::uint32_t lineSpeed);
    void HandleCommand(const protocol::Command& command, std::uint32_t lineSpeed);
    std::optional<std::vector<std::uint8_t>> AnswerTo(const protocol::Command& command, int frameNumber);
    bool IsSilenced(std::uint8_t command, int frameNumber);
    // How many requests of this frame came before the latest one (0 for its first request).
    int EarlierRequestsOf(int frameNumber) const;
    void ApplyFirstAnswerFaults(int frameNumber, std::vector<std::uint8_t>& frame) const;
    std::vector<std::uint8_t> DataFrameLocked(int frameNumber) const;
    int FrameCountLocked() const;
    void ApplyReplyFaults(std::uint8_t command, std::vector<std::uint8_t>& reply) const;
    void ApplyFrameFaults(int frameNumber, std::vector<std::uint8_t>& frame) const;
    Milliseconds DelayOf(std::uint8_t command, int frameNumber) const;
    bool WriteAll(const std::vector<std::uint8_t>& bytes, std::uint64_t connection);
    bool WriteRaw(const std::uint8_t* data, std::size_t size, std::uint64_t connection);
    bool SleepUntil(Clock::time_point deadline);
    void CloseAll();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    RecorderConfig m_config;
    Faults m_faults;
    std::vector<LogEntry> m_log;
    std::vector<Deletion> m_deletions;
    std::optional<std::uint16_t> m_clockDate;
    std::optional<std::uint16_t> m_clockTime;
    std::map<std::uint8_t, int> m_answersByCommand;
    std::map<int, int> m_requestsByFrame;
    std::deque<Answer> m_answers;
    bool m_writing = false;

    std::atomic<bool> m_stop { false };
    bool m_serialLink = true; // how frame numbers are read
    bool m_onPty = true; // a pseudo-terminal, or else a socket
    std::string m_slavePath;
    std::string m_socketPath;
    int m_masterFd = -1;
    int m_slaveFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::shared_ptr<SharedFd> m_client; // guarded by m_mutex
    std::uint64_t m_connection = 0; // guarded by m_mutex; bumped at every new client
    std::thread m_reader;
    std::thread m_writer;
};

// A recording of count seconds for one ID, starting at the given time, with plausible values.
std::vector<SampleRecord> MakeRecording(
    int id, int count, const protocol::ClockFields& start = { 24, 3, 15, 13, 45, 30 });

// The replies the recorder sends, without faults: the device information of config, the status
// with its three frame counts, and the acknowledgement with the given word.
std::vector<std::uint8_t> DeviceInfoReply(const RecorderConfig& config);
std::vector<std::uint8_t> StatusReply(int countA, int countB, int countC);
std::vector<std::uint8_t> Acknowledgement(std::uint16_t word);

} // namespace recsim
