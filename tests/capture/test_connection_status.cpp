// The status exchange after a recorder has answered: resends, the counts, and the link states
// of accepted and refused replies.
#include "capture/protocol.h"
#include "test_connection_fixture.h"

#include <QThread>
#include <string>

namespace {

using protocol::CmdDeviceInfo;
using protocol::CmdStatus;
using protocol::CmdStop;

TEST_F(LinkBench, StatusReplyThatComesOnlyAfterTheThirdResendStillConnects)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 4;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    recsim::Faults late;
    late.silences.push_back({ CmdStatus, -1, 0, 3 });
    recorder.SetFaults(late);
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
    OpenDialog();

    m_link.ConnectDevice();

    EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
    EXPECT_EQ(m_link.m_nFramesTotal, 4);
    // The first read 1,000 ms after the command, then a resend after each short read, 500 ms
    // apart; the fourth command is answered.
    ExpectGaps(CommandsOf(recorder, CmdStatus), { 1000, 500, 500 });
    EXPECT_EQ(recorder.CountOf(CmdStop), 0);
}

TEST_F(LinkBench, LinkStateFollowsTheStatusReply)
{
    const struct {
        const char* what;
        int countA, countB, countC;
        std::uint8_t statusByte;
        int expectedState;
        int expectedAnnounced, expectedTotal;
    } cases[] = {
        { "frames to request", 10, 2, 0, 0x00, kLinkConnected, 10, 12 },
        { "nothing at all", 0, 0, 0, 0x00, kLinkNoData, 0, 0 },
        { "only B frames", 0, 5, 0, 0x00, kLinkConnected, 0, 5 },
        { "status bits 2-7 mean nothing", 3, 0, 0, 0xFC, kLinkConnected, 3, 3 },
        // A refused reply is a failure even though no earlier reply had set a total.
        { "status bit 0 refuses", 10, 2, 0, 0x01, kLinkFailed, 0, 0 },
        { "status bit 1 refuses", 0, 0, 0, 0x02, kLinkFailed, 0, 0 },
    };
    int port = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string portName = "ttyUSB" + std::to_string(port++);
        recsim::RecorderConfig config;
        config.framesAnnounced = c.countA;
        config.countB = c.countB;
        config.countC = c.countC;
        recsim::RecorderSim& recorder = AddRecorder(portName, config);
        recsim::Faults faults;
        faults.statusBytes[CmdStatus] = c.statusByte;
        recorder.SetFaults(faults);
        CDeviceLink link;
        link.m_strPort = QString::fromStdString(portName);

        link.ConnectDevice();

        EXPECT_EQ(link.m_nLinkState, c.expectedState);
        EXPECT_EQ(link.m_nFramesAnnounced, c.expectedAnnounced);
        EXPECT_EQ(link.m_nFramesTotal, c.expectedTotal);
        EXPECT_EQ(recorder.CountOf(CmdStatus), 1); // a complete reply is judged at once
        // A refused reply stops the link: the stop command twice, the port closed.
        const bool refused = c.expectedState == kLinkFailed;
        EXPECT_EQ(recorder.CountOf(CmdStop), refused ? 2 : 0);
        EXPECT_EQ(link.m_com.IsOpen(), !refused);
        EXPECT_TRUE(m_messages.isEmpty());
    }
}

TEST_F(LinkBench, RefusedReplyAfterAnAcceptedOneFailsAndRunsTheDialogsStop)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 7;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
    OpenDialog();
    m_link.ConnectDevice();
    ASSERT_EQ(m_link.m_nLinkState, kLinkConnected);

    recsim::Faults refuse;
    refuse.statusBytes[CmdStatus] = 0x03;
    recorder.SetFaults(refuse);
    int stops = 0;
    m_link.m_onStop = [&] {
        ++stops;
        m_link.StopLink();
    };
    m_link.QueryStatus();

    EXPECT_EQ(m_link.m_nLinkState, kLinkFailed);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(m_link.m_nFramesTotal, 7); // kept until the next accepted reply
    EXPECT_EQ(m_link.m_nFramesAnnounced, 0);
    EXPECT_FALSE(m_link.m_com.IsOpen());
}

TEST_F(LinkBench, DrainDiscardsEverythingWaiting)
{
    recsim::RecorderConfig config;
    config.framesAnnounced = 2;
    recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
    ASSERT_TRUE(m_link.OpenPortAt(QStringLiteral("ttyUSB0"), 4800));
    ASSERT_TRUE(m_link.m_com.Write(QByteArray("\x55\xAA\xFD\x00\x00\xFD", 6)));
    ASSERT_TRUE(recorder.WaitUntilIdle(std::chrono::milliseconds(2000)));
    QThread::msleep(50);
    m_link.DrainInput();
    QByteArray left;
    EXPECT_TRUE(m_link.m_com.Read(left));
    EXPECT_TRUE(left.isEmpty());
}

} // namespace
