// The library's five functions over a test endpoint: a Unix socket or a pseudo-terminal named by
// WISTOLINK_ENDPOINT.
#include "wistolink/wistolink.h"

#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The far side: a listening socket that takes one client.
class SocketEndpoint : public testing::Test {
protected:
    // The socket listens before its path goes into the environment, since the library may connect
    // as soon as it is asked about the link.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QByteArray path = m_dir.filePath(QStringLiteral("link")).toLocal8Bit();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Copies the path without its terminating null, which the zeroed structure supplies.
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(m_listener, 4), 0);
        setenv("WISTOLINK_ENDPOINT", path.constData(), 1);
    }
    void TearDown() override
    {
        Hangup();
        unsetenv("WISTOLINK_ENDPOINT");
    }
    void Hangup()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        if (m_listener >= 0)
            ::close(m_listener);
        // Resetting both descriptors lets TearDown call this again after a test has hung up
        // itself, without closing a descriptor twice.
        m_peer = m_listener = -1;
    }
    // Links (the library connects on demand) and accepts the connection.
    void Link()
    {
        // One thread can do both sides in turn: the kernel completes the connection from the
        // listen queue before accept is called.
        ASSERT_EQ(WSABT_IsConnected(), 1);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        ASSERT_GE(m_peer, 0);
    }
    void FromRecorder(const std::vector<unsigned char>& bytes)
    {
        ASSERT_EQ(::write(m_peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Collects up to count bytes, waiting at most two seconds for each piece. On a timeout or a
    // closed link it returns what it has, so the caller's comparison fails instead of the test
    // hanging.
    std::vector<unsigned char> AtRecorder(std::size_t count)
    {
        std::vector<unsigned char> got;
        pollfd readable { m_peer, POLLIN, 0 };
        while (got.size() < count && poll(&readable, 1, 2000) > 0) {
            unsigned char chunk[512];
            const ssize_t n = ::read(m_peer, chunk, std::min(sizeof chunk, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

    QTemporaryDir m_dir;
    int m_listener = -1;
    int m_peer = -1;
};

const std::vector<unsigned char> kDeviceInfoCommand { 0x55, 0xAA, 0xFD, 0x00, 0x00, 0xFD };

// Neighbouring bytes differ by 7 and wrap at 256 (0x55, 0x5C, 0x63 and so on), so no value repeats
// within 256 bytes and a lost, doubled or shifted byte shows in a comparison.
std::vector<unsigned char> Reply(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(0x55 + 7 * i);
    return bytes;
}

TEST_F(SocketEndpoint, CarriesCommandsAndRepliesBothWays)
{
    Link();
    ConnectSocket(); // already linked: nothing changes
    EXPECT_EQ(WSABT_SendData(kDeviceInfoCommand.data(), 6), 1);
    EXPECT_EQ(AtRecorder(6), kDeviceInfoCommand);

    const auto reply = Reply(38);
    FromRecorder(reply);
    std::array<unsigned char, 39> buffer {};
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 38, 3), 38);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer.begin()));
}

TEST_F(SocketEndpoint, NeverWritesPastTheLengthItIsGiven)
{
    Link();
    const auto reply = Reply(38);
    FromRecorder(reply);
    std::array<unsigned char, 64> buffer;
    // None of the 38 reply bytes equals 0xEE, so any byte written past the tenth would be noticed.
    buffer.fill(0xEE);
    ASSERT_EQ(WSABT_RecvData(buffer.data(), 10, 3), 10);
    EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 10, buffer.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 10, buffer.end(), [](unsigned char b) { return b == 0xEE; }));
    // The rest stays queued for the next read.
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 64, 3), 28);
    // The second read starts at the eleventh byte and returns the other 28 of the 38, so the short
    // read lost nothing.
    EXPECT_TRUE(std::equal(reply.begin() + 10, reply.end(), buffer.begin()));
}

TEST_F(SocketEndpoint, AnEmptyReadWaitsAboutItsBoundInTenMillisecondUnits)
{
    Link();
    std::array<unsigned char, 38> buffer {};
    const auto start = Clock::now();
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 38, 5), 0);
    const auto waited = Clock::now() - start;
    // A bound of 5 units is 50 ms. The lower limit allows for a little timer slack, and the upper
    // one is wide so that a busy machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));

    // A byte that comes during the wait ends it at once.
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        FromRecorder({ 0x55 });
    });
    const auto second = Clock::now();
    // The bound here is 300 units, or 3 seconds, while the byte comes after about 50 ms. Returning
    // within 2.5 seconds shows that the wait was cut short.
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 38, 300), 1);
    EXPECT_LT(Clock::now() - second, std::chrono::milliseconds(2500));
    late.join();
}

TEST_F(SocketEndpoint, RefusesBadArguments)
{
    // Linked first, so that a 0 from WSABT_SendData comes from the argument and not from a missing
    // link.
    Link();
    std::array<unsigned char, 8> buffer {};
    EXPECT_EQ(WSABT_SendData(nullptr, 6), 0);
    EXPECT_EQ(WSABT_SendData(buffer.data(), 0), 0);
    EXPECT_EQ(WSABT_SendData(buffer.data(), -1), 0);
    EXPECT_EQ(WSABT_RecvData(nullptr, 8, 0), 0);
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 0, 0), 0);
    EXPECT_EQ(WSABT_RecvData(buffer.data(), -5, 0), 0);
}

TEST_F(SocketEndpoint, ReportsNoLinkOnceTheRecorderHasGone)
{
    Link();
    // Closes the listener as well as the connection. With the listener still open, the library,
    // which connects on demand, could simply link again.
    Hangup();
    EXPECT_EQ(WSABT_IsConnected(), 0);
    EXPECT_EQ(WSABT_SendData(kDeviceInfoCommand.data(), 6), 0);
    std::array<unsigned char, 38> buffer {};
    EXPECT_EQ(WSABT_RecvData(buffer.data(), 38, 1), 0);
    EXPECT_EQ(mydlldlg(), 0);
}

TEST_F(SocketEndpoint, DeviceDialogLinksToTheEndpointWithoutShowingItself)
{
    EXPECT_EQ(mydlldlg(), 1);
    // mydlldlg has made the link itself, so the test only accepts it here instead of calling Link.
    m_peer = ::accept(m_listener, nullptr, nullptr);
    ASSERT_GE(m_peer, 0);
    EXPECT_EQ(WSABT_IsConnected(), 1);
}

// A requester sends, a receiver reads and the user-interface thread asks for the link, all at
// once, as during a download.
TEST_F(SocketEndpoint, ThreeThreadsAtOnceLoseAndMixNothing)
{
    Link();
    constexpr int kCommands = 300;
    // Gathers all 1800 bytes before sending them back in one write, so the receiver meets a long
    // stretch without data and then a burst.
    std::thread echo([this] { FromRecorder(AtRecorder(6 * kCommands)); });
    std::thread requester([] {
        for (int i = 0; i < kCommands; ++i) {
            // Each command carries its number in two bytes, high byte first: 299 goes out as 1 and
            // 43.
            const unsigned char command[6] = { 0x55, 0xAA, 0xFA, static_cast<unsigned char>(i >> 8),
                static_cast<unsigned char>(i & 0xFF), 0 };
            ASSERT_EQ(WSABT_SendData(command, 6), 1);
        }
    });
    std::vector<unsigned char> received;
    std::thread receiver([&received] {
        unsigned char buffer[4200];
        // The deadline turns lost bytes into a failed size check instead of an endless loop. A
        // read that times out returns 0 and adds nothing.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (received.size() < 6 * kCommands && Clock::now() < deadline) {
            const int n = WSABT_RecvData(buffer, 4200, 50);
            received.insert(received.end(), buffer, buffer + n);
        }
    });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(WSABT_IsConnected(), 1);
    // All threads are joined before received is read, because the receiver fills it without a
    // lock.
    requester.join();
    receiver.join();
    echo.join();
    ASSERT_EQ(received.size(), 6u * kCommands);
    // Two commands mixed together, or a byte out of place, would break the fixed third byte or the
    // number rebuilt from the next two.
    for (int i = 0; i < kCommands; ++i) {
        EXPECT_EQ(received[6 * i + 2], 0xFA);
        EXPECT_EQ(received[6 * i + 3] << 8 | received[6 * i + 4], i);
    }
}

TEST(PtyEndpoint, LinksToAPseudoTerminal)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The name has to be fetched while the slave is still open. The library then opens the
    // terminal again by that name.
    setenv("WISTOLINK_ENDPOINT", ttyname(slave), 1);
    ::close(slave);
    ASSERT_EQ(WSABT_IsConnected(), 1);
    EXPECT_EQ(WSABT_SendData(kDeviceInfoCommand.data(), 6), 1);
    unsigned char got[6] = {};
    pollfd readable { master, POLLIN, 0 };
    ASSERT_GT(poll(&readable, 1, 2000), 0);
    EXPECT_EQ(::read(master, got, 6), 6);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 6), kDeviceInfoCommand);

    // Byte 25 of this reply is 0x55 + 175, which wraps to 0x04, the end-of-file character of a
    // terminal in line mode. It arrives unchanged only if the terminal passes bytes through raw.
    const auto reply = Reply(38);
    ASSERT_EQ(::write(master, reply.data(), reply.size()), 38);
    std::array<unsigned char, 38> buffer {};
    std::size_t total = 0;
    // A terminal may hand over the reply in pieces, so each read goes on where the last one ended.
    // Twenty tries of 50 ms limit the wait to about a second.
    for (int i = 0; i < 20 && total < 38; ++i)
        total += static_cast<std::size_t>(
            WSABT_RecvData(buffer.data() + total, static_cast<int>(38 - total), 5));
    EXPECT_EQ(total, 38u);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer.begin()));

    ::close(master);
    // Closing the master hangs up the slave side, which the library must notice when it is next
    // asked.
    EXPECT_EQ(WSABT_IsConnected(), 0);
    unsetenv("WISTOLINK_ENDPOINT");
}

// With no endpoint set, neither asking for the link nor ConnectSocket makes one.
TEST(NoEndpoint, NothingIsLinkedWithoutTheDialog)
{
    unsetenv("WISTOLINK_ENDPOINT");
    EXPECT_EQ(WSABT_IsConnected(), 0);
    ConnectSocket();
    EXPECT_EQ(WSABT_IsConnected(), 0);
}

} // namespace
