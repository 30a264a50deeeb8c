// The capture connect on the serial link, checked on the simulators' command logs: the order of
// the candidate ports, the two line speeds, the remembered port and the device identity.
#include "capture/protocol.h"
#include "test_connection_fixture.h"

namespace {

using protocol::CmdDeviceInfo;
using protocol::CmdStatus;

TEST_F(LinkBench, RecorderOnABridgePortIsFoundAndRemembered)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 10;
    config.countB = 2;
    config.countC = 0;
    config.announcedBaud = 115200;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    ListPorts({ "Serial Port (ttyS0)", "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
    int progressMaximum = -1;
    m_link.m_onFramesAnnounced = [&](int maximum) { progressMaximum = maximum; };
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_nFramesAnnounced, 10);
    EXPECT_EQ(m_link.m_nFramesTotal, 12);
    EXPECT_EQ(progressMaximum, 10);
    EXPECT_EQ(m_link.m_strPort, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultCOM")), QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(m_link.m_com.IsOpen());
    EXPECT_TRUE(m_messages.isEmpty());

    // The device information at first contact speed, the status at the announced rate.
    const auto log = recorder.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, CmdDeviceInfo);
    EXPECT_EQ(log[0].lineSpeed, 4800u);
    EXPECT_EQ(log[1].command, CmdStatus);
    EXPECT_EQ(log[1].lineSpeed, 115200u);
    EXPECT_EQ(g_dwDeviceBaud.load(), 115200u);
}

TEST_F(LinkBench, SilentRememberedPortIsTriedFirstThenTheListsThenTheAnsweringPortReplacesIt)
{
    recsim::RecorderSim& silent = AddRecorder("ttyUSB3");
    recsim::Faults quiet;
    quiet.silences.push_back({ CmdDeviceInfo, -1, 0, 100 });
    silent.SetFaults(quiet);
    recsim::RecorderConfig withData;
    withData.framesAnnounced = 1;
    recsim::RecorderSim& answering = AddRecorder("ttyACM0", withData);
    ListPorts({ "CP210x USB to UART Bridge (ttyUSB1)", "USB Serial Port (ttyACM0)" });
    WriteSetting(QStringLiteral("DefaultCOM"), QStringLiteral("ttyUSB3"));
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_strPort, QStringLiteral("ttyACM0"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultCOM")), QStringLiteral("ttyACM0"));

    // The silent port: the command and five resends at about 0, 200, 700, 1200, 1700 and
    // 2200 ms, then closed before the next candidate is asked.
    const auto asked = CommandsOf(silent, CmdDeviceInfo);
    ExpectGaps(asked, { 200, 500, 500, 500, 500 });
    EXPECT_EQ(silent.CountOf(CmdStatus), 0);
    const auto answered = CommandsOf(answering, CmdDeviceInfo);
    ASSERT_EQ(answered.size(), 1u);
    ASSERT_FALSE(asked.empty());
    EXPECT_GE(MsBetween(asked.back(), answered[0]), 485);
    CCOM other;
    EXPECT_TRUE(other.Open(QStringLiteral("ttyUSB3"), 4800)) << "the silent port was left held";
}

TEST_F(LinkBench, DeviceInformationOfTheWrongLengthFailsThePortButKeepsTheIdentity)
{
    recsim::RecorderConfig config;
    config.deviceType = 3;
    config.announcedBaud = 57600;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    recsim::Faults shortLength;
    shortLength.lengthFields[CmdDeviceInfo] = 28;
    recorder.SetFaults(shortLength);
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
    g_nDeviceType = 0;
    g_dwDeviceBaud = 0;
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkNotFound);
    EXPECT_EQ(g_nDeviceType.load(), 3);
    EXPECT_EQ(g_dwDeviceBaud.load(), 57600u);
    EXPECT_EQ(recorder.CountOf(CmdStatus), 0);
    EXPECT_TRUE(ReadSettingText(QStringLiteral("DefaultCOM")).isEmpty());
    EXPECT_FALSE(m_link.m_com.IsOpen());
    // Listed, then once more in the numbered pass.
    EXPECT_EQ(recorder.CountOf(CmdDeviceInfo), 2);
}

// A read can bring more than the reply: only the first 39 bytes are kept and judged.
TEST_F(LinkBench, RepliesFollowedByMoreBytesAreJudgedOnTheirFirstBytes)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 3;
    config.countC = 4;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    recsim::Faults trailing;
    trailing.bytesAfterReply[CmdDeviceInfo] = 500;
    trailing.bytesAfterReply[CmdStatus] = 500;
    recorder.SetFaults(trailing);
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_nFramesAnnounced, 3);
    EXPECT_EQ(m_link.m_nFramesTotal, 7);
    EXPECT_EQ(recorder.CountOf(CmdDeviceInfo), 1);
    EXPECT_EQ(recorder.CountOf(CmdStatus), 1);
}

// A recorder plugged in after the ports were listed is found by the numbered pass, and that
// port is remembered like a listed one.
TEST_F(LinkBench, RecorderOnAPortNoListHoldsIsFoundInTheNumberedPass)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 2;
    recsim::RecorderSim& recorder = AddRecorder("ttyACM3", config);
    ListPorts({ "USB Serial Port (ttyUSB7)" });
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_strPort, QStringLiteral("ttyACM3"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultCOM")), QStringLiteral("ttyACM3"));
    EXPECT_EQ(recorder.CountOf(CmdDeviceInfo), 1);
}

TEST_F(LinkBench, NoPortAtAllEndsNotFoundWithoutAMessage)
{
    OpenDialog();
    m_link.ConnectDevice();
    EXPECT_EQ(m_link.m_nLinkState, kLinkNotFound);
    EXPECT_TRUE(m_messages.isEmpty());
}

} // namespace
