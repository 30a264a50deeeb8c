// The connection routines on the Bluetooth link, through the library's test endpoint: the same
// answers as on the serial port, with the waits of the Bluetooth link.
#include "capture/protocol.h"
#include "test_connection_fixture.h"
#include "wistolink/wistolink.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using protocol::CmdDeviceInfo;
using protocol::CmdStatus;
using Clock = std::chrono::steady_clock;

class BluetoothBench : public LinkBench {
protected:
    void SetUp() override
    {
        LinkBench::SetUp();
        g_bSerialLink = 0;
        m_endpoint = m_dir.filePath(QStringLiteral("link")).toStdString();
    }
    void TearDown() override
    {
        LinkBench::TearDown();
        unsetenv("WISTOLINK_ENDPOINT");
        g_bSerialLink = 1;
    }
    recsim::RecorderSim& AddLinkedRecorder(const recsim::RecorderConfig& config)
    {
        auto recorder = std::make_unique<recsim::RecorderSim>(config);
        EXPECT_TRUE(recorder->StartSocket(m_endpoint));
        setenv("WISTOLINK_ENDPOINT", m_endpoint.c_str(), 1);
        m_recorders.push_back(std::move(recorder));
        return *m_recorders.back();
    }

    std::string m_endpoint;
};

TEST_F(BluetoothBench, ConnectGetsTheSameAnswersWithTheBluetoothWaits)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 10;
    config.countB = 2;
    recsim::RecorderSim& recorder = AddLinkedRecorder(config);
    recsim::Faults faults;
    faults.silences.push_back({ CmdDeviceInfo, -1, 0, 1 });
    faults.silences.push_back({ CmdStatus, -1, 0, 1 });
    recorder.SetFaults(faults);

    const auto start = Clock::now();
    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_nFramesAnnounced, 10);
    EXPECT_EQ(m_link.m_nFramesTotal, 12);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(m_link.m_com.IsOpen());
    // No port is scanned and none is remembered on this link.
    EXPECT_TRUE(ReadSettingText(QStringLiteral("DefaultCOM")).isEmpty());

    // 100 ms after ConnectSocket the first command; its first read 400 ms later found nothing.
    // The status reply is first read 700 ms after its command.
    const auto info = CommandsOf(recorder, CmdDeviceInfo);
    ASSERT_FALSE(info.empty());
    EXPECT_GE(info[0].when - start, std::chrono::milliseconds(95));
    ExpectGaps(info, { 400 });
    ExpectGaps(CommandsOf(recorder, CmdStatus), { 700 });
}

TEST_F(BluetoothBench, NoDataOnTheBluetoothLinkIsStateThree)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 0;
    AddLinkedRecorder(config);
    m_link.ConnectDevice();
    EXPECT_EQ(m_link.m_nLinkState, kLinkNoData);
}

// The delete and clock scans scan no port on this link: one probe on the linked recorder.
TEST_F(BluetoothBench, DeleteAndClockScansProbeTheLinkedRecorderOnce)
{
    recsim::RecorderSim& recorder = AddLinkedRecorder({});
    m_link.m_strPort = QStringLiteral("ttyUSB0");
    QStringList probed;
    m_link.FindDeviceForDelete(5, 1, [&](const QString& portName, int, int) {
        probed.append(portName);
        return 1;
    });
    EXPECT_EQ(probed, QStringList { QStringLiteral("ttyUSB0") });
    EXPECT_TRUE(recorder.Log().empty());

    int clockProbes = 0;
    m_link.FindDeviceForClock(1, 2, 3, 4, [&](const QString&, auto...) {
        ++clockProbes;
        return 0;
    });
    EXPECT_EQ(clockProbes, 1);
    EXPECT_EQ(recorder.CountOf(CmdDeviceInfo), 1); // the clock is set only after the device answered
    EXPECT_EQ(m_messages, QStringList { QStringLiteral("Set Date and Time Error !") });
}

// A recorder that stops taking commands after the first status command, yet answers it late: the
// failed resend is reported and ends in state 0 for the moment, the late answer still connects.
TEST_F(BluetoothBench, FailedStatusResendIsReportedAndALaterReplyStillConnects)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_endpoint.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    setenv("WISTOLINK_ENDPOINT", m_endpoint.c_str(), 1);
    ASSERT_EQ(WSABT_IsConnected(), 1);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    std::thread recorder([peer] {
        unsigned char command[6] = {};
        pollfd readable { peer, POLLIN, 0 };
        if (::poll(&readable, 1, 3000) > 0 && ::read(peer, command, sizeof command) == 6)
            ::shutdown(peer, SHUT_RD); // every resend now fails
    });
    // The reply goes out while the failed resend is reported: after the read that found nothing,
    // before the read that follows the resend.
    bool replied = false;
    SetMessageBoxHook([this, peer, &replied](const QString& text, QMessageBox::StandardButtons) {
        m_messages.append(text);
        if (!replied) {
            std::vector<unsigned char> reply(38, 0);
            reply[0] = 0x55;
            reply[1] = 0xAA;
            reply[3] = 0xFF;
            reply[10] = 6; // count A
            [[maybe_unused]] const auto sent = ::write(peer, reply.data(), reply.size());
            replied = true;
        }
        return QMessageBox::Ok;
    });
    m_link.QueryStatus();
    recorder.join();
    ::close(peer);
    ::close(listener);

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_nFramesAnnounced, 6);
    EXPECT_EQ(m_messages, QStringList { QStringLiteral("write com command failed!") });
}

TEST_F(BluetoothBench, WithoutALinkConnectFindsNothingAndTheOtherRoutinesSaySo)
{
    // A recorder that has gone leaves no link behind.
    AddLinkedRecorder({});
    ASSERT_EQ(WSABT_IsConnected(), 1);
    m_recorders.back()->Stop();
    unsetenv("WISTOLINK_ENDPOINT");
    ASSERT_EQ(WSABT_IsConnected(), 0);

    m_link.ConnectDevice();
    EXPECT_EQ(m_link.m_nLinkState, kLinkNotFound);
    EXPECT_TRUE(m_messages.isEmpty());

    const QString notConnected = QStringLiteral("No Connected, please connect device!");
    EXPECT_EQ(m_link.QueryDeviceInfo(), 0);
    m_link.QueryStatus();
    EXPECT_EQ(m_link.m_nLinkState, kLinkFailed);
    int probes = 0;
    m_link.FindDeviceForDelete(0, 0, [&](const QString&, int, int) {
        ++probes;
        return 1;
    });
    m_link.FindDeviceForClock(1, 2, 3, 4, [&](const QString&, auto...) {
        ++probes;
        return 1;
    });
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(m_messages, QStringList(4, notConnected));
}

} // namespace
