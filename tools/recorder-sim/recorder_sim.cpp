#include "tools/recorder-sim/recorder_sim.h"

#include "capture/ccom_speed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace recsim {

namespace {

using protocol::Command;

constexpr int kMaxRecordsPerFrame = static_cast<int>(protocol::kMaxFrameDataLength / protocol::kRecordSize);
constexpr std::uint16_t kInfoWord = 0xFF00; // accepted by the byte-3 rule of both replies
constexpr std::size_t kReplyDataLength = 30;
constexpr std::uint8_t kFillByte = 0xEE; // the bytes a fault knob adds

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool MakeRaw(int fd)
{
    termios settings {};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void Put16(std::vector<std::uint8_t>& data, std::size_t offset, std::uint32_t value)
{
    data[offset] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    data[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void Put32(std::vector<std::uint8_t>& data, std::size_t offset, std::uint32_t value)
{
    Put16(data, offset, value >> 16);
    Put16(data, offset + 2, value & 0xFFFF);
}

// The reply data offset of a field the protocol gives as an offset in the whole reply.
constexpr std::size_t DataOffset(std::size_t replyOffset)
{
    return replyOffset - protocol::kHeaderSize;
}

} // namespace

std::vector<std::uint8_t> DeviceInfoReply(const RecorderConfig& config)
{
    std::vector<std::uint8_t> data(kReplyDataLength, 0);
    Put16(data, DataOffset(7), static_cast<std::uint32_t>(config.deviceType));
    Put32(data, DataOffset(9), config.announcedBaud);
    Put32(data, DataOffset(13), config.info2);
    std::copy(config.version1.begin(), config.version1.end(), data.begin() + DataOffset(17));
    std::copy(config.version2.begin(), config.version2.end(), data.begin() + DataOffset(20));
    return protocol::BuildReply(0, kInfoWord, data);
}

std::vector<std::uint8_t> StatusReply(int countA, int countB, int countC)
{
    std::vector<std::uint8_t> data(kReplyDataLength, 0);
    Put16(data, DataOffset(9), static_cast<std::uint32_t>(countA));
    Put16(data, DataOffset(13), static_cast<std::uint32_t>(countB));
    Put16(data, DataOffset(17), static_cast<std::uint32_t>(countC));
    return protocol::BuildReply(0, kInfoWord, data);
}

std::vector<std::uint8_t> Acknowledgement(std::uint16_t word)
{
    const std::vector<std::uint8_t> data(kReplyDataLength, 0);
    return protocol::BuildReply(0, word, data);
}

namespace {

int RecordsPerFrame(const RecorderConfig& config)
{
    return std::clamp(config.recordsPerFrame, 1, kMaxRecordsPerFrame);
}

std::size_t TotalRecords(const RecorderConfig& config)
{
    std::size_t total = 0;
    for (const auto& [id, samples] : config.recordings)
        total += samples.size();
    return total;
}

// Splits bytes into pieces of nearly equal size (at least one byte each).
std::vector<std::vector<std::uint8_t>> SplitBytes(const std::vector<std::uint8_t>& bytes, int pieces)
{
    const std::size_t count = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(pieces, 1)), 1, std::max<std::size_t>(bytes.size(), 1));
    std::vector<std::vector<std::uint8_t>> parts;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = bytes.size() * (i + 1) / count;
        parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
            bytes.begin() + static_cast<std::ptrdiff_t>(end));
        begin = end;
    }
    return parts;
}

} // namespace

// A descriptor shared by the reader (which replaces a socket client) and the writer (which may be
// sending to the old one): it is closed when the last of them lets go.
struct SharedFd {
    explicit SharedFd(int descriptor)
        : fd(descriptor)
    {
    }
    ~SharedFd() { CloseFd(fd); }
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    int fd;
};

RecorderSim::RecorderSim(RecorderConfig config)
    : m_config(std::move(config))
{
}

RecorderSim::~RecorderSim()
{
    Stop();
}

bool RecorderSim::StartPty(LinkKind link)
{
    Stop();
    m_masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    const bool opened = m_masterFd >= 0 && grantpt(m_masterFd) == 0 && unlockpt(m_masterFd) == 0
        && ptsname_r(m_masterFd, name, sizeof name) == 0;
    if (opened)
        m_slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // The slave side stays open for the simulator's whole life, so that the program's close and
    // reopen of the port never hangs the pseudo-terminal up.
    if (m_slaveFd < 0 || !MakeRaw(m_slaveFd) || fcntl(m_masterFd, F_SETFL, O_NONBLOCK) != 0) {
        CloseAll();
        return false;
    }
    m_slavePath = name;
    m_serialLink = link == LinkKind::Serial;
    m_onPty = true;
    return StartThreads();
}

bool RecorderSim::StartSocket(const std::string& path)
{
    Stop();
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A socket left by an earlier run is replaced; anything else at the path is kept and refused.
    struct stat existing { };
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return false;
        ::unlink(path.c_str());
    }
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 4) != 0) {
        CloseAll();
        return false;
    }
    m_socketPath = path;
    m_serialLink = false;
    m_onPty = false;
    return StartThreads();
}

bool RecorderSim::StartThreads()
{
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        CloseAll();
        return false;
    }
    m_stop = false;
    m_reader = std::thread(&RecorderSim::ReaderLoop, this);
    m_writer = std::thread(&RecorderSim::WriterLoop, this);
    return true;
}

void RecorderSim::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_writer.joinable())
        m_writer.join();
    CloseAll();
}

void RecorderSim::CloseAll()
{
    {
        std::lock_guard lock(m_mutex);
        m_client.reset();
        m_answers.clear();
        m_writing = false;
    }
    CloseFd(m_wakeFd);
    CloseFd(m_listenFd);
    CloseFd(m_slaveFd);
    CloseFd(m_masterFd);
    if (!m_socketPath.empty())
        ::unlink(m_socketPath.c_str());
    m_socketPath.clear();
    m_slavePath.clear();
}

std::string RecorderSim::SlavePath() const
{
    return m_slavePath;
}

bool RecorderSim::CreateDeviceFolder(const std::string& dir, const std::string& name) const
{
    if (m_slavePath.empty() || name.empty() || name.find('/') != std::string::npos)
        return false;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path link = std::filesystem::path(dir) / name;
    // Only a link of an earlier run is replaced: a device or file of that name stays untouched.
    const auto existing = std::filesystem::symlink_status(link, error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_symlink(existing))
        return false;
    std::filesystem::remove(link, error);
    error.clear();
    std::filesystem::create_symlink(m_slavePath, link, error);
    return !error;
}

bool RecorderSim::WritePortList(const std::string& file, const std::vector<std::string>& friendlyNames)
{
    std::ofstream out(file, std::ios::trunc);
    for (const auto& line : friendlyNames)
        out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

void RecorderSim::SetConfig(const RecorderConfig& config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
}

RecorderConfig RecorderSim::Config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void RecorderSim::SetFaults(const Faults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_answersByCommand.clear();
    m_requestsByFrame.clear();
}

std::map<int, std::vector<SampleRecord>> RecorderSim::Recordings() const
{
    std::lock_guard lock(m_mutex);
    return m_config.recordings;
}

std::vector<Deletion> RecorderSim::Deletions() const
{
    std::lock_guard lock(m_mutex);
    return m_deletions;
}

std::optional<protocol::ClockFields> RecorderSim::ClockSetting() const
{
    std::lock_guard lock(m_mutex);
    if (!m_clockDate || !m_clockTime)
        return std::nullopt;
    return protocol::UnpackDateTime(std::uint32_t { *m_clockDate } | std::uint32_t { *m_clockTime } << 16);
}

int RecorderSim::FrameCount() const
{
    std::lock_guard lock(m_mutex);
    return FrameCountLocked();
}

int RecorderSim::FrameCountLocked() const
{
    const auto perFrame = static_cast<std::size_t>(RecordsPerFrame(m_config));
    return static_cast<int>((TotalRecords(m_config) + perFrame - 1) / perFrame);
}

std::vector<std::uint8_t> RecorderSim::DataFrame(int frameNumber) const
{
    std::lock_guard lock(m_mutex);
    return DataFrameLocked(frameNumber);
}

std::vector<std::uint8_t> RecorderSim::DataFrameLocked(int frameNumber) const
{
    const int frames = FrameCountLocked();
    if (frameNumber < 0 || frameNumber >= frames)
        return protocol::BuildReply(0, protocol::kEndWordStop, {});
    const auto perFrame = static_cast<std::size_t>(RecordsPerFrame(m_config));
    std::size_t skip = static_cast<std::size_t>(frameNumber) * perFrame;
    std::vector<std::uint8_t> data;
    data.reserve(perFrame * protocol::kRecordSize);
    for (const auto& [id, samples] : m_config.recordings) {
        if (skip >= samples.size()) {
            skip -= samples.size();
            continue;
        }
        for (std::size_t i = skip; i < samples.size() && data.size() < perFrame * protocol::kRecordSize;
             ++i) {
            const auto record = protocol::EncodeSampleRecord(samples[i], m_config.deviceType);
            data.insert(data.end(), record.begin(), record.end());
        }
        skip = 0;
        if (data.size() >= perFrame * protocol::kRecordSize)
            break;
    }
    const std::uint16_t word = frameNumber == frames - 1 ? m_config.lastFrameWord : 0;
    return protocol::BuildReply(0, word, data);
}

std::size_t RecorderSim::UnreadByProgram() const
{
    int queued = 0;
    if (!m_onPty || m_slaveFd < 0 || ioctl(m_slaveFd, FIONREAD, &queued) != 0)
        return 0;
    return static_cast<std::size_t>(std::max(queued, 0));
}

std::vector<LogEntry> RecorderSim::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

int RecorderSim::CountOf(std::uint8_t command) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(
        m_log.begin(), m_log.end(), [command](const LogEntry& e) { return e.command == command; }));
}

void RecorderSim::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

bool RecorderSim::WaitForCommands(std::uint8_t command, int count, Milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::count_if(m_log.begin(), m_log.end(), [command](const LogEntry& e) {
            return e.command == command;
        }) >= count;
    });
}

bool RecorderSim::WaitUntilIdle(Milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_answers.empty() && !m_writing; });
}

// --- Reading and answering commands ---------------------------------------------------------

void RecorderSim::ReaderLoop()
{
    std::vector<std::uint8_t> input;
    std::shared_ptr<SharedFd> client;
    while (!m_stop) {
        pollfd fds[3] = { { m_wakeFd, POLLIN, 0 }, { -1, POLLIN, 0 }, { -1, POLLIN, 0 } };
        fds[1].fd = m_onPty ? m_masterFd : (client ? client->fd : -1);
        fds[2].fd = m_listenFd;
        if (::poll(fds, 3, 100) < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        if (fds[2].revents & POLLIN) {
            const int accepted = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted >= 0) {
                // A new client replaces the old one, as a reconnecting library would.
                client = std::make_shared<SharedFd>(accepted);
                input.clear();
                std::lock_guard lock(m_mutex);
                m_client = client;
                ++m_connection;
                m_answers.clear();
            }
        }
        if (fds[1].fd < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        std::uint8_t buffer[4096];
        const ssize_t got = ::read(fds[1].fd, buffer, sizeof buffer);
        if (got > 0) {
            const std::uint32_t speed = m_onPty ? ReadLineSpeed(m_slaveFd) : 0;
            input.insert(input.end(), buffer, buffer + got);
            HandleInput(input, speed);
        } else if (!m_onPty && (got == 0 || (errno != EAGAIN && errno != EINTR))) {
            client.reset(); // the client went away; wait for the next one
            std::lock_guard lock(m_mutex);
            m_client.reset();
        } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, Milliseconds { 10 }, [&] { return m_stop.load(); });
        }
    }
}

void RecorderSim::HandleInput(std::vector<std::uint8_t>& input, std::uint32_t lineSpeed)
{
    std::size_t pos = 0;
    while (input.size() - pos >= protocol::kCommandSize) {
        const std::span<const std::uint8_t> rest(input.data() + pos, input.size() - pos);
        if (!protocol::IsValidCommand(rest)) {
            ++pos; // not the start of a command: resynchronise byte by byte
            continue;
        }
        Command command {};
        std::copy_n(rest.begin(), protocol::kCommandSize, command.begin());
        HandleCommand(command, lineSpeed);
        pos += protocol::kCommandSize;
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pos));
}

void RecorderSim::HandleCommand(const Command& command, std::uint32_t lineSpeed)
{
    std::unique_lock lock(m_mutex);
    const auto now = Clock::now();
    const std::uint8_t kind = command[2];
    const int frame = kind == protocol::CmdRequestFrame
        ? protocol::RequestedFrameNumber(command, m_config.deviceType, m_serialLink)
        : -1;
    m_log.push_back({ now, command, kind, frame, lineSpeed });
    auto answer = AnswerTo(command, frame);
    if (answer) {
        Answer queued;
        queued.bytes = std::move(*answer);
        queued.due = now + DelayOf(kind, frame);
        const auto split = m_faults.splits.find(kind);
        if (split != m_faults.splits.end())
            queued.split = split->second;
        queued.connection = m_connection;
        m_answers.push_back(std::move(queued));
    }
    lock.unlock();
    m_changed.notify_all();
}

// Applies the command to the recorder's state and returns its answer, unless a fault knob
// silences it.
std::optional<std::vector<std::uint8_t>> RecorderSim::AnswerTo(const Command& command, int frameNumber)
{
    const std::uint8_t kind = command[2];
    const std::uint8_t p1 = command[3];
    const std::uint8_t p2 = command[4];
    std::vector<std::uint8_t> reply;
    switch (kind) {
    case protocol::CmdDeviceInfo:
        reply = DeviceInfoReply(m_config);
        break;
    case protocol::CmdStatus:
        reply = StatusReply(
            m_config.framesAnnounced.value_or(FrameCountLocked()), m_config.countB, m_config.countC);
        break;
    case protocol::CmdDeleteData: {
        const Deletion deletion { (p1 & 0x0F) << 8 | p2, p1 >> 4 };
        // The recordings are SpO2 and pulse-rate data: "all data" and that data type delete
        // them, any other data type names data this recorder does not hold.
        const bool holdsDataType = deletion.dataType == protocol::kDeleteAllData
            || deletion.dataType == protocol::kDeleteSpO2PulseData;
        if (holdsDataType && deletion.id == protocol::kDeleteAllIds)
            m_config.recordings.clear();
        else if (holdsDataType)
            m_config.recordings.erase(deletion.id);
        m_deletions.push_back(deletion);
        reply = Acknowledgement(protocol::kDeleteAckWord);
        break;
    }
    case protocol::CmdSetDate:
        m_clockDate = static_cast<std::uint16_t>(p1 | p2 << 8);
        reply = Acknowledgement(protocol::kClockAckWord);
        break;
    case protocol::CmdSetTime:
        m_clockTime = static_cast<std::uint16_t>(p1 | p2 << 8);
        reply = Acknowledgement(protocol::kClockAckWord);
        break;
    case protocol::CmdRequestFrame:
        reply = DataFrameLocked(frameNumber);
        break;
    default: // CmdStop and unknown commands are never answered
        return std::nullopt;
    }
    if (IsSilenced(kind, frameNumber))
        return std::nullopt;
    if (kind == protocol::CmdRequestFrame) {
        ApplyFrameFaults(frameNumber, reply);
        ApplyFirstAnswerFaults(frameNumber, reply);
    }
    ApplyReplyFaults(kind, reply);
    if (const auto after = m_faults.bytesAfterReply.find(kind); after != m_faults.bytesAfterReply.end())
        reply.insert(reply.end(), static_cast<std::size_t>(std::max(after->second, 0)), kFillByte);
    if (kind == protocol::CmdRequestFrame && m_faults.strayByteBeforeFrame.count(frameNumber))
        reply.insert(reply.begin(), 0x00);
    return reply;
}

Milliseconds RecorderSim::DelayOf(std::uint8_t command, int frameNumber) const
{
    if (const auto first = m_faults.firstAnswerDelays.find(frameNumber);
        first != m_faults.firstAnswerDelays.end() && EarlierRequestsOf(frameNumber) == 0)
        return first->second;
    if (const auto frame = m_faults.frameDelays.find(frameNumber); frame != m_faults.frameDelays.end())
        return frame->second;
    const auto delay = m_faults.delays.find(command);
    return delay != m_faults.delays.end() ? delay->second : Milliseconds { 0 };
}

void RecorderSim::ApplyFrameFaults(int frameNumber, std::vector<std::uint8_t>& frame) const
{
    if (m_faults.endWordOnFrame == frameNumber) {
        frame[3] = static_cast<std::uint8_t>(protocol::kEndWordLast >> 8);
        frame[4] = static_cast<std::uint8_t>(protocol::kEndWordLast & 0xFF);
    }
    if (m_faults.extraDataBytes > 0) {
        const std::size_t length
            = protocol::ReplyLength(frame) + static_cast<std::size_t>(m_faults.extraDataBytes);
        frame.insert(frame.end() - 1, static_cast<std::size_t>(m_faults.extraDataBytes), kFillByte);
        frame[5] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
        frame[6] = static_cast<std::uint8_t>(length & 0xFF);
    }
    if (m_faults.endFrameAfterFrame == frameNumber) {
        const auto end = protocol::BuildReply(0, protocol::kEndWordLast, {});
        frame.insert(frame.end(), end.begin(), end.end());
    }
}

int RecorderSim::EarlierRequestsOf(int frameNumber) const
{
    const auto requests = m_requestsByFrame.find(frameNumber);
    return requests != m_requestsByFrame.end() ? requests->second - 1 : 0;
}

void RecorderSim::ApplyFirstAnswerFaults(int frameNumber, std::vector<std::uint8_t>& frame) const
{
    if (EarlierRequestsOf(frameNumber) != 0)
        return;
    if (m_faults.doubledFrames.count(frameNumber)) {
        const std::vector<std::uint8_t> copy = frame;
        frame.insert(frame.end(), copy.begin(), copy.end());
    }
    if (const auto cut = m_faults.cutFrames.find(frameNumber); cut != m_faults.cutFrames.end())
        frame.resize(std::min(frame.size(), cut->second));
}

bool RecorderSim::IsSilenced(std::uint8_t command, int frameNumber)
{
    const int answer = m_answersByCommand[command]++;
    const int request = frameNumber >= 0 ? m_requestsByFrame[frameNumber]++ : 0;
    return std::any_of(m_faults.silences.begin(), m_faults.silences.end(), [&](const SilenceRule& rule) {
        if (rule.command != command || (rule.frame >= 0 && rule.frame != frameNumber))
            return false;
        const int index = rule.frame >= 0 ? request : answer;
        return index >= rule.first && index - rule.first < rule.count;
    });
}

void RecorderSim::ApplyReplyFaults(std::uint8_t command, std::vector<std::uint8_t>& reply) const
{
    if (const auto status = m_faults.statusBytes.find(command); status != m_faults.statusBytes.end())
        reply[2] = status->second;
    if (const auto length = m_faults.lengthFields.find(command); length != m_faults.lengthFields.end()) {
        reply[5] = static_cast<std::uint8_t>(length->second >> 8);
        reply[6] = static_cast<std::uint8_t>(length->second & 0xFF);
    }
}

// --- Sending answers ------------------------------------------------------------------------

void RecorderSim::WriterLoop()
{
    while (true) {
        Answer answer;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !m_answers.empty(); });
            if (m_stop)
                return;
            answer = std::move(m_answers.front());
            m_answers.pop_front();
            m_writing = true;
        }
        if (!SleepUntil(answer.due))
            return;
        const auto pieces = SplitBytes(answer.bytes, answer.split.pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!WriteAll(pieces[i], answer.connection))
                break;
            if (i + 1 < pieces.size() && !SleepUntil(Clock::now() + answer.split.gap))
                return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
        }
        m_changed.notify_all();
    }
}

bool RecorderSim::WriteAll(const std::vector<std::uint8_t>& bytes, std::uint64_t connection)
{
    bool paced = false;
    std::uint32_t baud = 0;
    {
        std::lock_guard lock(m_mutex);
        paced = m_faults.paceAtAnnouncedRate && m_config.announcedBaud > 0;
        baud = m_config.announcedBaud;
    }
    if (!paced)
        return WriteRaw(bytes.data(), bytes.size(), connection);
    // 10 bits a byte at the announced rate, in small bursts.
    constexpr std::size_t kBurst = 8;
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < bytes.size(); sent += kBurst) {
        const auto due = start + std::chrono::microseconds(sent * 10 * 1000000 / baud);
        if (!SleepUntil(due))
            return false;
        if (!WriteRaw(bytes.data() + sent, std::min(kBurst, bytes.size() - sent), connection))
            return false;
    }
    return true;
}

// Writes size bytes, waiting while the link's buffer is full; false when stopped or the link
// (a socket client) is gone.
bool RecorderSim::WriteRaw(const std::uint8_t* data, std::size_t size, std::uint64_t connection)
{
    std::shared_ptr<SharedFd> client;
    if (!m_onPty) {
        std::lock_guard lock(m_mutex);
        if (connection != m_connection || !m_client)
            return false;
        client = m_client;
    }
    const int fd = m_onPty ? m_masterFd : client->fd;
    std::size_t done = 0;
    while (done < size) {
        if (m_stop)
            return false;
        const ssize_t n = m_onPty ? ::write(fd, data + done, size - done)
                                  : ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd out { fd, POLLOUT, 0 };
        ::poll(&out, 1, 50);
    }
    return true;
}

bool RecorderSim::SleepUntil(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [&] { return m_stop.load(); });
    return !m_stop;
}

// --- Sample data ----------------------------------------------------------------------------

std::vector<SampleRecord> MakeRecording(int id, int count, const protocol::ClockFields& start)
{
    std::vector<SampleRecord> samples;
    samples.reserve(static_cast<std::size_t>(std::max(count, 0)));
    int day = start.day, hour = start.hour, minute = start.minute, second = start.second;
    for (int i = 0; i < count; ++i) {
        SampleRecord s;
        s.id = static_cast<std::uint8_t>(id);
        s.year = static_cast<std::uint8_t>(start.year % 100);
        s.month = static_cast<std::uint8_t>(start.month);
        s.day = static_cast<std::uint8_t>(day);
        s.hour = static_cast<std::uint8_t>(hour);
        s.minute = static_cast<std::uint8_t>(minute);
        s.second = static_cast<std::uint8_t>(second);
        s.spo2 = static_cast<std::uint8_t>(i % 300 < 20 ? 88 + i % 5 : 95 + i % 4); // a dip every 5 minutes
        s.pulseRate = static_cast<std::uint8_t>(60 + (i / 7) % 30);
        s.extra = static_cast<std::uint16_t>(i % 512);
        samples.push_back(s);
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24) {
                    hour = 0;
                    day = day % 28 + 1;
                }
            }
        }
    }
    return samples;
}

} // namespace recsim
