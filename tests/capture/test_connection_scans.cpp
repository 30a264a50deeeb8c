// The delete and clock scans with their probes, and the Bluetooth ports that only they try.
#include "capture/protocol.h"
#include "test_connection_fixture.h"

namespace {

using protocol::CmdDeviceInfo;
using protocol::CmdStop;

const QString kNotFound = QStringLiteral("Can't find right COM or the device is power off !");
const QString kClockError = QStringLiteral("Set Date and Time Error !");

TEST_F(LinkBench, BluetoothPortsAreLeftOutOfTheCaptureScanButTriedByTheDeleteScan)
{
    recsim::RecorderSim& recorder = AddRecorder("rfcomm0");
    ListPorts({ "Bluetooth Serial Port (rfcomm0)" });
    OpenDialog();

    m_link.ConnectDevice();
    EXPECT_EQ(m_link.m_nLinkState, kLinkNotFound);
    EXPECT_TRUE(recorder.Log().empty());

    QStringList probed;
    m_link.FindDeviceForDelete(5, 1, [&](const QString& portName, int id, int dataType) {
        probed.append(portName);
        EXPECT_EQ(id, 5);
        EXPECT_EQ(dataType, 1);
        return m_link.QueryDeviceInfo();
    });
    EXPECT_EQ(probed, QStringList { QStringLiteral("rfcomm0") });
    EXPECT_EQ(m_link.m_strPort, QStringLiteral("rfcomm0"));
    ASSERT_EQ(recorder.CountOf(CmdDeviceInfo), 1);
    EXPECT_EQ(recorder.Log()[0].lineSpeed, 4800u);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LinkBench, DeleteScanStopsAtTheFirstBridgePortThatAnswers)
{
    recsim::RecorderSim& first = AddRecorder("ttyUSB0");
    recsim::RecorderSim& second = AddRecorder("ttyUSB1");
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)",
        "CP2102 USB to UART Bridge Controller (ttyUSB1)" });
    OpenDialog();

    QStringList probed;
    m_link.FindDeviceForDelete(0, 0, [&](const QString& portName, int, int) {
        probed.append(portName);
        return m_link.QueryDeviceInfo();
    });
    EXPECT_EQ(probed, QStringList { QStringLiteral("ttyUSB0") });
    EXPECT_EQ(first.CountOf(CmdDeviceInfo), 1);
    EXPECT_TRUE(second.Log().empty());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LinkBench, ScansWithoutAnAnsweringPortSayTheDeviceIsNotFound)
{
    OpenDialog();
    int probes = 0;
    m_link.FindDeviceForDelete(0, 0, [&](const QString&, int, int) {
        ++probes;
        return 0;
    });
    m_link.FindDeviceForClock(1, 2, 3, 4, [&](const QString&, auto...) {
        ++probes;
        return 1;
    });
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(m_messages, (QStringList { kNotFound, kNotFound }));
}

TEST_F(LinkBench, ClockScanHandsTheAnsweringPortAndTheFourBytesToItsProbe)
{
    AddRecorder("ttyACM2");
    ListPorts({ "USB Serial Port (ttyACM2)" });
    OpenDialog();
    QString probedPort;
    std::array<std::uint8_t, 4> bytes {};
    m_link.FindDeviceForClock(0xD8, 0xBC, 0xD6, 0x7A,
        [&](const QString& portName, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
            probedPort = portName;
            bytes = { b0, b1, b2, b3 };
            return 1;
        });
    EXPECT_EQ(probedPort, QStringLiteral("ttyACM2"));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4> { 0xD8, 0xBC, 0xD6, 0x7A }));
    EXPECT_TRUE(m_messages.isEmpty());
}

// A clock that could not be set ends the scan with its message; in the numbered pass Stop runs
// before the message.
TEST_F(LinkBench, ClockErrorEndsTheScanAndStopsFirstOnlyInTheNumberedPass)
{
    const struct {
        const char* what;
        std::vector<std::string> listed;
        int expectedStops;
    } cases[] = {
        { "listed port", { "USB Serial Port (ttyACM0)" }, 0 },
        { "numbered pass", {}, 2 },
    };
    recsim::RecorderSim& recorder = AddRecorder("ttyACM0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListPorts(c.listed);
        CDeviceLink link;
        link.EnumeratePorts();
        recorder.ClearLog();
        m_messages.clear();
        QStringList events;
        link.m_onStop = [&] {
            events.append(QStringLiteral("stop"));
            link.StopLink();
        };
        int probes = 0;
        link.FindDeviceForClock(1, 2, 3, 4, [&](const QString&, auto...) {
            ++probes;
            return 0;
        });
        events.append(m_messages);

        EXPECT_EQ(probes, 1);
        EXPECT_EQ(recorder.CountOf(CmdStop), c.expectedStops);
        const QStringList expected = c.expectedStops > 0 ? QStringList { QStringLiteral("stop"), kClockError }
                                                         : QStringList { kClockError };
        EXPECT_EQ(events, expected);
    }
}

} // namespace
