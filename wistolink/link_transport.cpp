#include "wistolink/link_transport.h"

#include "platform/bounded_write.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace wistolink {

namespace {

constexpr int kSendBoundMs = 500;

// A descriptor read and written with plain calls: sends are serialised by the caller's lock,
// receives likewise, and a send never waits for a receive.
class DescriptorTransport : public Transport {
public:
    DescriptorTransport(int fd, bool isSocket)
        : m_fd(fd)
        , m_isSocket(isSocket)
    {
    }
    ~DescriptorTransport() override { ::close(m_fd); }
    DescriptorTransport(const DescriptorTransport&) = delete;
    DescriptorTransport& operator=(const DescriptorTransport&) = delete;

    bool IsLinked() override
    {
        pollfd state { m_fd, POLLIN, 0 };
        if (poll(&state, 1, 0) < 0)
            return false;
        if (state.revents & (POLLERR | POLLNVAL))
            return false;
        // A hang-up with bytes still queued stays linked until they have been read.
        return !(state.revents & POLLHUP) || BytesQueued();
    }

    bool Send(const std::uint8_t* data, std::size_t size) override
    {
        return platform::WriteAllWithin(m_fd, data, size, kSendBoundMs, m_isSocket);
    }

    std::size_t Receive(std::uint8_t* data, std::size_t maxSize, int waitMs) override
    {
        if (maxSize == 0)
            return 0;
        pollfd readable { m_fd, POLLIN, 0 };
        int ready = 0;
        do {
            ready = poll(&readable, 1, waitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0 || !(readable.revents & POLLIN))
            return 0;
        const ssize_t n = ::read(m_fd, data, maxSize);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

private:
    bool BytesQueued() const
    {
        char probe = 0;
        if (m_isSocket)
            return ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        return false; // a terminal whose far side has gone keeps nothing to read
    }

    int m_fd;
    bool m_isSocket;
};

int ConnectUnixSocket(const QByteArray& path)
{
    sockaddr_un address {};
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int OpenRawTerminal(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios settings {};
    if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return -1;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString EndpointPath()
{
    const char* path = std::getenv("WISTOLINK_ENDPOINT");
    return (path != nullptr && *path != '\0') ? QString::fromLocal8Bit(path) : QString();
}

std::unique_ptr<Transport> OpenEndpoint(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    struct stat info { };
    if (::stat(native.constData(), &info) != 0)
        return nullptr;
    if (S_ISSOCK(info.st_mode)) {
        const int fd = ConnectUnixSocket(native);
        return fd < 0 ? nullptr : std::make_unique<DescriptorTransport>(fd, true);
    }
    if (S_ISCHR(info.st_mode)) {
        const int fd = OpenRawTerminal(native);
        return fd < 0 ? nullptr : std::make_unique<DescriptorTransport>(fd, false);
    }
    return nullptr;
}

} // namespace wistolink
