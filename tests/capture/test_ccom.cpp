// CCOM against a pseudo-terminal standing in for a serial device: line speeds, purge on open,
// the draining read, exclusivity (also against another program's exclusive mode) and the
// port-name check.
#include "capture/ccom.h"
#include "capture/ccom_speed.h"
#include "capture/protocol.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A pseudo-terminal published as ttyUSB0 in a device folder of its own.
class PtyPort : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_devDir.isValid());
        ASSERT_EQ(openpty(&m_master, &m_slave, nullptr, nullptr, nullptr), 0);
        termios raw {};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(ttyname(m_slave)), Device("ttyUSB0")));
        setenv("TANDREL_DEV_DIR", m_devDir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        unsetenv("TANDREL_DEV_DIR");
        ::close(m_slave);
        ::close(m_master);
    }
    QString Device(const char* name) const { return m_devDir.filePath(QString::fromLatin1(name)); }
    void FromRecorder(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.constData(), bytes.size()), bytes.size());
        tcdrain(m_master);
        usleep(20000); // let the line discipline take the bytes in
    }
    QByteArray AtRecorder()
    {
        QByteArray got;
        pollfd readable { m_master, POLLIN, 0 };
        while (poll(&readable, 1, 200) > 0) {
            char chunk[256];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
        return got;
    }

    QTemporaryDir m_devDir;
    int m_master = -1;
    int m_slave = -1;
};

TEST_F(PtyPort, OpensAtEachRateAndTheSecondOpenDiscardsWhatTheFirstLeft)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    EXPECT_TRUE(com.IsOpen());
    EXPECT_EQ(ReadLineSpeed(m_slave), 4800u);
    FromRecorder("left over from the first open");
    EXPECT_TRUE(com.Close());
    EXPECT_FALSE(com.IsOpen());

    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 115200));
    EXPECT_EQ(ReadLineSpeed(m_slave), 115200u);
    QByteArray out;
    EXPECT_TRUE(com.Read(out));
    EXPECT_TRUE(out.isEmpty());
    com.Close();

    // A rate without a B-constant goes through BOTHER.
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 250000));
    EXPECT_EQ(ReadLineSpeed(m_slave), 250000u);

    // Opening an open object closes it first: its hold on the port goes with it.
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 9600));
    EXPECT_EQ(ReadLineSpeed(m_slave), 9600u);
    EXPECT_FALSE(com.Open(QStringLiteral("ttyUSB9"), 9600));
    EXPECT_FALSE(com.IsOpen());
    CCOM other;
    EXPECT_TRUE(other.Open(QStringLiteral("ttyUSB0"), 4800));
}

TEST_F(PtyPort, LineIsRawEightBitsNoParityOneStopNoFlowControl)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    termios line {};
    ASSERT_EQ(tcgetattr(m_slave, &line), 0);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(PtyPort, ReadAppendsEverythingQueuedAndWithNothingQueuedChangesNothing)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    QByteArray out("kept");
    EXPECT_TRUE(com.Read(out));
    EXPECT_EQ(out, QByteArray("kept"));

    QByteArray reply(38, '\0');
    for (int i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>(0x55 + i); // every byte value passes unchanged
    reply[5] = '\r';
    reply[6] = 0x11; // XON
    FromRecorder(reply.left(20));
    FromRecorder(reply.mid(20));
    EXPECT_TRUE(com.Read(out));
    EXPECT_EQ(out, QByteArray("kept") + reply);
}

TEST_F(PtyPort, WriteSendsTheWholeCommand)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    const QByteArray command("\x55\xAA\xFD\x00\x00\xFD", 6);
    EXPECT_TRUE(com.Write(command));
    EXPECT_EQ(AtRecorder(), command);
}

// A recorder that takes nothing in (flow stopped, line full) never blocks the caller: the write
// gives up after its bound of 5 ms + 5 ms per byte.
TEST_F(PtyPort, WriteToALineThatTakesNothingGivesUpAfterItsBound)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 115200));
    ASSERT_EQ(fcntl(m_slave, F_SETFL, fcntl(m_slave, F_GETFL) | O_NONBLOCK), 0);
    // The pseudo-terminal moves bytes on to its master side a little later: fill it until it
    // stays full across pauses.
    const char filler[1024] = {};
    for (int fullAfterPause = 0, rounds = 0; fullAfterPause < 3 && rounds < 1000; ++rounds) {
        while (::write(m_slave, filler, sizeof filler) > 0) { }
        ASSERT_EQ(errno, EAGAIN);
        usleep(20000);
        fullAfterPause = ::write(m_slave, filler, 1) < 0 && errno == EAGAIN ? fullAfterPause + 1 : 0;
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(com.Write(QByteArray("\x55\xAA\xFE\x00\x00\xFE", 6)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(30));
    EXPECT_LT(took, std::chrono::seconds(2));
}

// During a download one thread writes frame requests while another reads, on one object.
TEST_F(PtyPort, OneThreadWritesWhileAnotherReads)
{
    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 115200));
    constexpr int kCommands = 200;
    std::thread echo([this] {
        const QByteArray got = AtRecorder();
        ASSERT_EQ(::write(m_master, got.constData(), got.size()), got.size());
    });
    std::thread requester([&com] {
        for (int i = 0; i < kCommands; ++i) {
            const char command[6]
                = { '\x55', '\xAA', '\xFA', static_cast<char>(i >> 8), static_cast<char>(i & 0xFF), 0 };
            ASSERT_TRUE(com.Write(QByteArray(command, 6)));
        }
    });
    QByteArray received;
    std::thread receiver([&com, &received] {
        for (int polls = 0; received.size() < 6 * kCommands && polls < 2000; ++polls) {
            com.Read(received);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    requester.join();
    echo.join();
    receiver.join();
    ASSERT_EQ(received.size(), 6 * kCommands);
    for (int i = 0; i < kCommands; ++i)
        EXPECT_EQ((static_cast<unsigned char>(received[6 * i + 3]) << 8)
                | static_cast<unsigned char>(received[6 * i + 4]),
            i);
}

TEST_F(PtyPort, ClosedPortWritesAndReadsNothing)
{
    CCOM com;
    EXPECT_FALSE(com.IsOpen());
    EXPECT_TRUE(com.Close());
    QByteArray out("x");
    EXPECT_FALSE(com.Read(out));
    EXPECT_EQ(out, QByteArray("x"));
    EXPECT_FALSE(com.Write(QByteArray("\x55\xAA\xFE\x00\x00\xFE", 6)));
}

TEST_F(PtyPort, APortAlreadyHeldCannotBeOpenedUntilItIsReleased)
{
    auto first = std::make_unique<CCOM>();
    ASSERT_TRUE(first->Open(QStringLiteral("ttyUSB0"), 4800));
    CCOM second;
    EXPECT_FALSE(second.Open(QStringLiteral("ttyUSB0"), 4800));
    EXPECT_FALSE(second.IsOpen());

    first.reset(); // the destructor closes and releases the port
    EXPECT_TRUE(second.Open(QStringLiteral("ttyUSB0"), 4800));
}

bool HeldExclusively(int fd)
{
    int held = 0;
    return ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0;
}

// Another program that holds a terminal in exclusive mode, without a lock of its own: a child
// process that opens the terminal, sets the mode and keeps it until it is released.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const char* path)
    {
        int ready[2] = { -1, -1 };
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(ready[0]);
            ::close(m_release[1]);
            const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char held = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &held, 1);
            char byte = 0;
            n = ::read(m_release[0], &byte, 1);
            if (fd >= 0) {
                ioctl(fd, TIOCNXCL);
                ::close(fd);
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char held = 0;
        m_holding = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~ExclusiveHolder() { Release(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

    bool holding() const { return m_holding; }
    void Release()
    {
        if (m_release[1] >= 0)
            ::close(m_release[1]);
        m_release[1] = -1;
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_holding = false;
    }

private:
    pid_t m_child = -1;
    int m_release[2] = { -1, -1 };
    bool m_holding = false;
};

// Exclusive mode does not keep a privileged program out: the port must still count as busy
// (whoever runs the test), and the other program's hold must stay in place.
TEST_F(PtyPort, APortAnotherProgramHoldsExclusivelyIsBusyAndItsHoldStays)
{
    ExclusiveHolder holder(ttyname(m_slave));
    ASSERT_TRUE(holder.holding());
    CCOM com;
    EXPECT_FALSE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    EXPECT_FALSE(com.IsOpen());
    EXPECT_TRUE(HeldExclusively(m_slave)) << "the other program's exclusive mode was cleared";

    holder.Release();
    ASSERT_FALSE(HeldExclusively(m_slave));
    ASSERT_TRUE(com.Open(QStringLiteral("ttyUSB0"), 4800));
    EXPECT_TRUE(HeldExclusively(m_slave)) << "our own open holds the port";
    EXPECT_TRUE(com.Close());
    EXPECT_FALSE(HeldExclusively(m_slave)) << "our close releases our own hold";
}

TEST_F(PtyPort, NamesOutsideTheKernelPatternAreRefusedEvenWhenTheyExist)
{
    const QString pty = QString::fromLocal8Bit(ttyname(m_slave));
    ASSERT_TRUE(QDir(m_devDir.path()).mkdir(QStringLiteral("ttyUSB1")));
    for (const char* name : { "COM1", "ttyusb2", "ttyUSB", "ttyUSB3 ", "ttyAMA0", "rfcomm-1" })
        ASSERT_TRUE(QFile::link(pty, Device(name))) << name;

    const char* refused[] = { "COM1", "ttyusb2", "ttyUSB", "ttyUSB3 ", "ttyAMA0", "rfcomm-1", "",
        "../ttyUSB0", "ttyUSB1/../ttyUSB0", "ttyUSB0\n", "/ttyUSB0", "ttyS0;x", "ttyUSB00000000" };
    CCOM com;
    for (const char* name : refused) {
        EXPECT_FALSE(com.Open(QString::fromLatin1(name), 4800)) << '"' << name << '"';
        EXPECT_FALSE(com.IsOpen());
    }
}

// A refused name never reaches an open: entries of the device folder under those names (FIFOs,
// which open without a peer) see no open, while a well-formed name that is no terminal is opened,
// checked and refused.
TEST_F(PtyPort, BadNamesAreRefusedWithoutOpeningAnything)
{
    const char* badNames[] = { "COM1", "ttyusb2", "ttyUSB", "ttyUSB3 ", "ttyAMA0", "rfcomm-1", "ttyUSB0\n",
        "ttyS0;x", "ttyUSB00000000", "..", "." };
    for (const char* name : badNames) {
        if (std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0) {
            ASSERT_EQ(mkfifo(Device(name).toLocal8Bit().constData(), 0600), 0) << name;
        }
    }
    ASSERT_EQ(mkfifo(Device("ttyUSB1").toLocal8Bit().constData(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, m_devDir.path().toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
    const auto opensSeen = [watch] {
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        return n > 0 ? static_cast<int>(n) : 0;
    };

    CCOM com;
    for (const char* name : badNames)
        EXPECT_FALSE(com.Open(QString::fromLatin1(name), 4800)) << name;
    EXPECT_EQ(opensSeen(), 0);

    EXPECT_FALSE(com.Open(QStringLiteral("ttyUSB1"), 4800));
    EXPECT_GT(opensSeen(), 0) << "the watch sees the open of a well-formed name";
    ::close(watch);
}

TEST_F(PtyPort, OnlyTerminalCharacterDevicesOpen)
{
    QFile plain(Device("ttyUSB5"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Device("ttyUSB6")));

    CCOM com;
    for (const char* name : { "ttyUSB5", "ttyUSB6", "ttyUSB7" })
        EXPECT_FALSE(com.Open(QString::fromLatin1(name), 4800)) << name;
    EXPECT_FALSE(com.IsOpen());
}

// The serial port against the recorder simulator: the first contact at 4,800 bit/s, the reopen
// at the announced rate, and the purge of the reopen dropping the answer left unread.
TEST(PortAgainstSimulator, ReopenAtTheAnnouncedRateStartsWithAnEmptyQueue)
{
    QTemporaryDir devDir;
    recsim::RecorderSim recorder;
    ASSERT_TRUE(recorder.StartPty());
    ASSERT_TRUE(recorder.CreateDeviceFolder(devDir.path().toStdString(), "ttyACM0"));
    setenv("TANDREL_DEV_DIR", devDir.path().toLocal8Bit().constData(), 1);
    const auto asBytes = [](const protocol::Command& command) {
        return QByteArray(reinterpret_cast<const char*>(command.data()), protocol::kCommandSize);
    };

    CCOM com;
    ASSERT_TRUE(com.Open(QStringLiteral("ttyACM0"), 4800));
    ASSERT_TRUE(com.Write(asBytes(protocol::BuildDeviceInfoCommand())));
    ASSERT_TRUE(recorder.WaitForCommands(protocol::CmdDeviceInfo, 1, std::chrono::seconds(2)));
    ASSERT_TRUE(recorder.WaitUntilIdle(std::chrono::seconds(2)));
    usleep(50000);
    EXPECT_TRUE(com.Close());

    ASSERT_TRUE(com.Open(QStringLiteral("ttyACM0"), 115200));
    QByteArray queued;
    EXPECT_TRUE(com.Read(queued));
    EXPECT_TRUE(queued.isEmpty()) << "the device information from the first open was not purged";

    ASSERT_TRUE(com.Write(asBytes(protocol::BuildStatusCommand())));
    ASSERT_TRUE(recorder.WaitUntilIdle(std::chrono::seconds(2)));
    QByteArray reply;
    for (int polls = 0; reply.size() < 38 && polls < 200; ++polls) {
        com.Read(reply);
        usleep(5000);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.constData());
    EXPECT_TRUE(protocol::DecodeStatusReply(std::span(bytes, static_cast<std::size_t>(reply.size()))));

    const auto log = recorder.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].lineSpeed, 4800u);
    EXPECT_EQ(log[1].lineSpeed, 115200u);
    unsetenv("TANDREL_DEV_DIR");
}

} // namespace
