#include "capture/ccom_speed.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

using namespace protocol;
using namespace recsim;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The program's end of the link: the pseudo-terminal's slave opened like a serial port, or a
// client of the simulator's socket.
class Link {
public:
    static Link OpenPty(const std::string& path, speed_t speed)
    {
        Link link;
        link.m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings {};
        if (link.m_fd >= 0 && tcgetattr(link.m_fd, &settings) == 0) {
            cfmakeraw(&settings);
            cfsetspeed(&settings, speed);
            tcsetattr(link.m_fd, TCSANOW, &settings);
            tcflush(link.m_fd, TCIOFLUSH);
        }
        return link;
    }

    static Link Connect(const std::string& path)
    {
        Link link;
        link.m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(link.m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            link.Close();
        return link;
    }

    Link() = default;
    Link(Link&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Link& operator=(Link&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Link() { Close(); }

    int fd() const { return m_fd; }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool Send(std::span<const std::uint8_t> bytes) const
    {
        return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads until count bytes came or the time-out passed.
    Bytes Receive(std::size_t count, std::chrono::milliseconds timeout = 3000ms) const
    {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                break;
            pollfd in { m_fd, POLLIN, 0 };
            if (::poll(&in, 1, static_cast<int>(left.count())) <= 0)
                continue;
            std::uint8_t buffer[4096];
            const ssize_t got = ::read(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // One whole reply or data frame, read by its length field.
    Bytes ReceiveMessage(std::chrono::milliseconds timeout = 3000ms) const
    {
        Bytes message = Receive(kHeaderSize, timeout);
        if (message.size() < kHeaderSize)
            return message;
        const Bytes rest = Receive(ReplyLength(message) + 1u, timeout);
        message.insert(message.end(), rest.begin(), rest.end());
        return message;
    }

private:
    int m_fd = -1;
};

RecorderConfig TwoRecordings(int deviceType)
{
    RecorderConfig config;
    config.deviceType = deviceType;
    config.recordsPerFrame = 256;
    config.recordings[1] = MakeRecording(1, 700);
    config.recordings[5] = MakeRecording(5, 300, { 24, 12, 31, 23, 59, 50 });
    return config;
}

// Sorts the records of data frames by ID, as the program's per-ID store does.
std::map<int, std::vector<SampleRecord>> DecodeFrames(const std::vector<Bytes>& frames, int deviceType)
{
    std::map<int, std::vector<SampleRecord>> byId;
    for (const auto& frame : frames) {
        const std::size_t length = ReplyLength(frame);
        for (std::size_t k = 0;
             kHeaderSize + kRecordSize * (k + 1) <= std::min(frame.size(), kHeaderSize + length); ++k) {
            const std::span<const std::uint8_t, kRecordSize> record(
                frame.data() + kHeaderSize + kRecordSize * k, kRecordSize);
            if (RecordId(record, deviceType) != 0)
                byId[RecordId(record, deviceType)].push_back(DecodeSampleRecord(record, deviceType));
        }
    }
    return byId;
}

class RecorderSimTest : public testing::Test {
protected:
    void StartPty(const RecorderConfig& config)
    {
        sim.SetConfig(config);
        ASSERT_TRUE(sim.StartPty());
        link = Link::OpenPty(sim.SlavePath(), B115200);
        ASSERT_GE(link.fd(), 0);
    }

    Bytes Ask(const Command& command)
    {
        EXPECT_TRUE(link.Send(command));
        return link.ReceiveMessage();
    }

    RecorderSim sim;
    Link link;
};

TEST_F(RecorderSimTest, AnswersDeviceInformationAndStatus)
{
    RecorderConfig config = TwoRecordings(3);
    config.announcedBaud = 115200;
    config.info2 = 0x01020304;
    config.version1 = { 2, 1, 7 };
    config.version2 = { 0, 9, 12 };
    config.countB = 2;
    config.countC = 1;
    StartPty(config);

    const Bytes info = Ask(BuildDeviceInfoCommand());
    ASSERT_EQ(info.size(), kReplySize);
    ASSERT_TRUE(IsDeviceInfoAccepted(info));
    const auto decoded = DecodeDeviceInfo(info);
    EXPECT_EQ(decoded->deviceType, 3);
    EXPECT_EQ(decoded->baud, 115200u);
    EXPECT_EQ(decoded->info2, 0x01020304u);
    EXPECT_EQ(decoded->version1, config.version1);
    EXPECT_EQ(decoded->version2, config.version2);

    const Bytes status = Ask(BuildStatusCommand());
    ASSERT_EQ(status.size(), kReplySize);
    const auto counts = DecodeStatusReply(status);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->framesAnnounced, 4); // 1,000 records, 256 to a frame
    EXPECT_EQ(counts->Total(), 7);
}

struct FrameCase {
    int deviceType;
    bool serialLink;
    bool overPty;
};

class RecorderSimFrames : public testing::TestWithParam<FrameCase> { };

TEST_P(RecorderSimFrames, ServeFramesThatDecodeBackToTheRecordings)
{
    const auto [deviceType, serialLink, overPty] = GetParam();
    const RecorderConfig config = TwoRecordings(deviceType);
    RecorderSim sim(config);
    Link link;
    QTemporaryDir dir;
    if (overPty) {
        ASSERT_TRUE(sim.StartPty(serialLink ? LinkKind::Serial : LinkKind::Bluetooth));
        link = Link::OpenPty(sim.SlavePath(), B115200);
    } else {
        const std::string path = dir.filePath("bt.sock").toStdString();
        ASSERT_TRUE(sim.StartSocket(path));
        link = Link::Connect(path);
    }
    ASSERT_GE(link.fd(), 0);

    std::vector<Bytes> frames;
    for (int n = 0; n < sim.FrameCount(); ++n) {
        ASSERT_TRUE(link.Send(BuildRequestFrameCommand(n, deviceType, serialLink)));
        frames.push_back(link.ReceiveMessage());
        ASSERT_TRUE(HasSync(frames.back())) << "frame " << n;
        EXPECT_EQ(IsEndWord(ReplyWord(frames.back())), n == sim.FrameCount() - 1) << "frame " << n;
    }
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(DecodeFrames(frames, deviceType), config.recordings);

    const auto log = sim.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].frameNumber, 3);
}

// Device type 3 is the one whose serial frame requests go low byte first.
INSTANTIATE_TEST_SUITE_P(Sim, RecorderSimFrames,
    testing::Values(FrameCase { 2, true, true }, FrameCase { 3, true, true }, FrameCase { 3, false, false },
        FrameCase { 1, false, false }, FrameCase { 3, false, true }));

TEST_F(RecorderSimTest, FrameBeyondTheLastEndsTheDownloadWithoutData)
{
    StartPty(TwoRecordings(2));
    const Bytes frame = Ask(BuildRequestFrameCommand(9, 2, true));
    EXPECT_EQ(ReplyLength(frame), 0);
    EXPECT_TRUE(IsEndWord(ReplyWord(frame)));
}

TEST_F(RecorderSimTest, DeleteAndClockCommandsAreAcknowledgedAndChangeItsState)
{
    StartPty(TwoRecordings(2));

    EXPECT_TRUE(IsAcknowledgement(Ask(BuildDeleteDataCommand(5, kDeleteSpO2PulseData)), kDeleteAckWord));
    EXPECT_EQ(sim.Recordings().count(5), 0u);
    EXPECT_EQ(sim.Recordings().count(1), 1u);
    EXPECT_EQ(DecodeStatusReply(Ask(BuildStatusCommand()))->framesAnnounced, 3); // 700 records left
    // A data type other than all data or SpO2 and pulse rate is acknowledged but deletes nothing.
    EXPECT_TRUE(IsAcknowledgement(Ask(BuildDeleteDataCommand(1, 2)), kDeleteAckWord));
    EXPECT_EQ(sim.Recordings().count(1), 1u);

    EXPECT_TRUE(
        IsAcknowledgement(Ask(BuildDeleteDataCommand(kDeleteAllIds, kDeleteAllData)), kDeleteAckWord));
    EXPECT_TRUE(sim.Recordings().empty());
    EXPECT_EQ(sim.Deletions(), (std::vector<Deletion> { { 5, 1 }, { 1, 2 }, { 0, 0 } }));
    EXPECT_EQ(DecodeStatusReply(Ask(BuildStatusCommand()))->Total(), 0);

    const auto packed = PackedDateTimeBytes(PackDateTime({ 2024, 3, 15, 13, 45, 30 }));
    EXPECT_TRUE(IsAcknowledgement(Ask(BuildSetDateCommand(packed[0], packed[1])), kClockAckWord));
    EXPECT_FALSE(sim.ClockSetting()); // the time has not come yet
    EXPECT_TRUE(IsAcknowledgement(Ask(BuildSetTimeCommand(packed[2], packed[3])), kClockAckWord));
    EXPECT_EQ(sim.ClockSetting(), (ClockFields { 24, 3, 15, 13, 45, 30 }));
}

TEST_F(RecorderSimTest, StopIsLoggedButNeverAnswered)
{
    StartPty(TwoRecordings(2));
    ASSERT_TRUE(link.Send(BuildStopCommand()));
    ASSERT_TRUE(sim.WaitForCommands(CmdStop, 1, 2s));
    EXPECT_TRUE(link.Receive(1, 300ms).empty());
}

TEST_F(RecorderSimTest, SkipsNoiseAndCommandsWithABadSum)
{
    StartPty(TwoRecordings(2));
    Command bad = BuildStatusCommand();
    bad[5] ^= 0x01;
    Bytes noisy { 0x00, 0x55 };
    noisy.insert(noisy.end(), bad.begin(), bad.end());
    const Command good = BuildDeviceInfoCommand();
    noisy.insert(noisy.end(), good.begin(), good.end());
    ASSERT_TRUE(link.Send(noisy));
    EXPECT_TRUE(IsDeviceInfoAccepted(link.ReceiveMessage()));
    EXPECT_EQ(sim.CountOf(CmdStatus), 0);
    EXPECT_EQ(sim.Log().size(), 1u);
}

TEST_F(RecorderSimTest, StaysSilentForTheChosenAnswersOfAFrame)
{
    StartPty(TwoRecordings(2));
    Faults faults;
    faults.silences.push_back({ CmdRequestFrame, 1, 0, 2 });
    sim.SetFaults(faults);

    EXPECT_EQ(Ask(BuildRequestFrameCommand(0, 2, true)).size(), 256 * 8 + 8u);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(link.Send(BuildRequestFrameCommand(1, 2, true)));
        EXPECT_TRUE(link.Receive(1, 300ms).empty()) << "attempt " << attempt;
    }
    EXPECT_EQ(Ask(BuildRequestFrameCommand(1, 2, true)).size(), 256 * 8 + 8u);
    EXPECT_EQ(sim.CountOf(CmdRequestFrame), 4);
}

TEST_F(RecorderSimTest, CorruptsStatusByteLengthAndEndWordOnRequest)
{
    StartPty(TwoRecordings(2));
    Faults faults;
    faults.statusBytes[CmdDeviceInfo] = 0x01;
    faults.lengthFields[CmdStatus] = 28;
    faults.endWordOnFrame = 1;
    faults.strayByteBeforeFrame = { 2 };
    faults.endFrameAfterFrame = 0;
    sim.SetFaults(faults);

    const Bytes frame0 = Ask(BuildRequestFrameCommand(0, 2, true));
    EXPECT_EQ(ReplyWord(frame0), 0);
    const Bytes endFrame = link.ReceiveMessage();
    EXPECT_EQ(endFrame, (Bytes { 0x55, 0xAA, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00 }));

    EXPECT_FALSE(IsDeviceInfoHeaderAccepted(Ask(BuildDeviceInfoCommand())));
    ASSERT_TRUE(link.Send(BuildStatusCommand()));
    const Bytes status = link.Receive(kReplySize);
    EXPECT_EQ(ReplyLength(status), 28);
    EXPECT_TRUE(IsStatusAccepted(status)); // the status reply's length is not examined
    EXPECT_EQ(ReplyWord(Ask(BuildRequestFrameCommand(1, 2, true))), kEndWordLast);

    ASSERT_TRUE(link.Send(BuildRequestFrameCommand(2, 2, true)));
    const Bytes shifted = link.Receive(3);
    EXPECT_EQ(shifted, (Bytes { 0x00, 0x55, 0xAA }));
}

TEST_F(RecorderSimTest, DelaysAndSplitsAnswers)
{
    StartPty(TwoRecordings(2));
    Faults faults;
    faults.delays[CmdDeviceInfo] = 300ms;
    faults.splits[CmdRequestFrame] = { 3, 150ms };
    sim.SetFaults(faults);

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.Send(BuildDeviceInfoCommand()));
    EXPECT_TRUE(IsDeviceInfoAccepted(link.ReceiveMessage()));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

    ASSERT_TRUE(link.Send(BuildRequestFrameCommand(0, 2, true)));
    const Bytes first = link.Receive(1);
    start = std::chrono::steady_clock::now();
    const Bytes rest = link.Receive(256 * 8 + 7);
    EXPECT_EQ(first.size() + rest.size(), 256 * 8 + 8u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms); // two gaps of 150 ms
}

TEST_F(RecorderSimTest, DelaysOneFrameAndAddsBytesInAndAfterMessages)
{
    StartPty(TwoRecordings(2));
    Faults faults;
    faults.frameDelays[1] = 300ms;
    faults.extraDataBytes = 4;
    faults.bytesAfterReply[CmdSetDate] = 10;
    sim.SetFaults(faults);

    auto start = std::chrono::steady_clock::now();
    const Bytes first = Ask(BuildRequestFrameCommand(0, 2, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(ReplyLength(first), 256 * 8 + 4);
    EXPECT_EQ(first.size(), 256 * 8 + 4 + 8u);
    EXPECT_EQ(DecodeFrames({ first }, 2).at(1).size(), 256u); // the extra bytes hold no record

    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HasSync(Ask(BuildRequestFrameCommand(1, 2, true))));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

    ASSERT_TRUE(link.Send(BuildSetDateCommand(1, 2)));
    const Bytes ack = link.Receive(kReplySize + 20, 500ms);
    EXPECT_EQ(ack.size(), kReplySize + 10);
    EXPECT_TRUE(IsAcknowledgement(ack, kClockAckWord));
}

// The first answer of a frame is cut, doubled or late; the next request of that frame gets the
// frame whole, once and at once.
TEST_F(RecorderSimTest, FaultsOfAFramesFirstAnswerLeaveItsNextAnswerWhole)
{
    StartPty(TwoRecordings(2));
    const Bytes whole = sim.DataFrame(1);
    Faults faults;
    faults.cutFrames[0] = 50;
    faults.doubledFrames = { 1 };
    faults.firstAnswerDelays[2] = 400ms;
    sim.SetFaults(faults);

    ASSERT_TRUE(link.Send(BuildRequestFrameCommand(0, 2, true)));
    EXPECT_EQ(link.Receive(whole.size(), 300ms).size(), 50u);
    EXPECT_EQ(Ask(BuildRequestFrameCommand(0, 2, true)), sim.DataFrame(0));

    ASSERT_TRUE(link.Send(BuildRequestFrameCommand(1, 2, true)));
    Bytes twice = whole;
    twice.insert(twice.end(), whole.begin(), whole.end());
    EXPECT_EQ(link.Receive(twice.size() + 1, 300ms), twice);
    EXPECT_EQ(Ask(BuildRequestFrameCommand(1, 2, true)), whole);

    for (const auto least : { 400ms, 0ms }) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Ask(BuildRequestFrameCommand(2, 2, true)), sim.DataFrame(2));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, least);
        EXPECT_LT(took, least + 300ms);
    }
}

TEST_F(RecorderSimTest, PacesOutputAtTheAnnouncedRate)
{
    RecorderConfig config = TwoRecordings(2);
    config.announcedBaud = 38400;
    StartPty(config);
    Faults faults;
    faults.paceAtAnnouncedRate = true;
    sim.SetFaults(faults);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask(BuildRequestFrameCommand(0, 2, true)).size(), 2056u);
    // 2,056 bytes at 10 bits a byte take 535 ms at 38,400 bit/s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
}

TEST_F(RecorderSimTest, LogsTheLineSpeedOfEveryOpen)
{
    ASSERT_TRUE(sim.StartPty());
    for (const auto speed : { B4800, B115200 }) {
        Link port = Link::OpenPty(sim.SlavePath(), speed);
        ASSERT_TRUE(port.Send(BuildDeviceInfoCommand()));
        EXPECT_EQ(port.ReceiveMessage().size(), kReplySize);
    }
    Link custom = Link::OpenPty(sim.SlavePath(), B4800);
    ASSERT_TRUE(SetCustomLineSpeed(custom.fd(), 250000));
    ASSERT_TRUE(custom.Send(BuildStatusCommand()));
    ASSERT_TRUE(sim.WaitForCommands(CmdStatus, 1, 2s));

    const auto log = sim.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].lineSpeed, 4800u);
    EXPECT_EQ(log[1].lineSpeed, 115200u);
    EXPECT_EQ(log[2].lineSpeed, 250000u);
    EXPECT_LE(log[0].when, log[1].when);
}

TEST_F(RecorderSimTest, WaitForCommandsTimesOutWhenNothingCame)
{
    StartPty(TwoRecordings(2));
    EXPECT_FALSE(sim.WaitForCommands(CmdStatus, 1, 100ms));
    ASSERT_TRUE(link.Send(BuildStatusCommand()));
    ASSERT_TRUE(link.Send(BuildStatusCommand()));
    EXPECT_TRUE(sim.WaitForCommands(CmdStatus, 2, 2s));
    sim.ClearLog();
    EXPECT_EQ(sim.CountOf(CmdStatus), 0);
}

TEST(RecorderSimSocket, ReplacesOnlyASocketLeftAtItsPath)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("link").toStdString();
    {
        RecorderSim first;
        ASSERT_TRUE(first.StartSocket(path));
    }
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0); // a socket file an ended run left
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    RecorderSim second;
    EXPECT_TRUE(second.StartSocket(path));
    second.Stop();

    const std::string file = dir.filePath("notes.txt").toStdString();
    {
        std::ofstream(file) << "kept";
    }
    RecorderSim third;
    EXPECT_FALSE(third.StartSocket(file));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(RecorderSimTest, PreparesDeviceFolderAndPortList)
{
    StartPty(TwoRecordings(2));
    QTemporaryDir dir;
    const std::string devDir = dir.filePath("dev").toStdString();
    ASSERT_TRUE(sim.CreateDeviceFolder(devDir));
    EXPECT_EQ(std::filesystem::read_symlink(devDir + "/ttyUSB0"), sim.SlavePath());
    EXPECT_FALSE(sim.CreateDeviceFolder(devDir, "../escape"));
    ASSERT_TRUE(sim.CreateDeviceFolder(devDir)); // the link of an earlier run is replaced
    {
        std::ofstream device(devDir + "/ttyS0");
    }
    EXPECT_FALSE(sim.CreateDeviceFolder(devDir, "ttyS0")); // anything else is left alone
    EXPECT_TRUE(std::filesystem::is_regular_file(devDir + "/ttyS0"));

    const std::string list = dir.filePath("ports.txt").toStdString();
    ASSERT_TRUE(RecorderSim::WritePortList(
        list, { "CP2102 USB to UART Bridge Controller (ttyUSB0)", "Serial Port (ttyS0)" }));
    std::ifstream in(list);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "CP2102 USB to UART Bridge Controller (ttyUSB0)");
    EXPECT_EQ(second, "Serial Port (ttyS0)");
}

} // namespace
