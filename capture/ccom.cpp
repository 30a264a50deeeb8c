#include "capture/ccom.h"

#include "capture/ccom_speed.h"
#include "platform/bounded_write.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// Owns a descriptor until it is handed over; closes it on every early return of Open.
class UniqueFd {
public:
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

speed_t StandardSpeed(std::uint32_t rate)
{
    switch (rate) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 576000:
        return B576000;
    case 921600:
        return B921600;
    case 1000000:
        return B1000000;
    case 1152000:
        return B1152000;
    case 1500000:
        return B1500000;
    case 2000000:
        return B2000000;
    case 2500000:
        return B2500000;
    case 3000000:
        return B3000000;
    case 3500000:
        return B3500000;
    case 4000000:
        return B4000000;
    default:
        return B0;
    }
}

// Raw 8N1, receiver on, modem lines ignored, no hardware or software flow control, reads that
// return at once with whatever is queued.
bool ApplyLineSettings(int fd, std::uint32_t rate)
{
    termios settings {};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t standard = StandardSpeed(rate);
    if (standard != B0) {
        cfsetispeed(&settings, standard);
        cfsetospeed(&settings, standard);
    }
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return false;
    return standard != B0 || (rate != 0 && SetCustomLineSpeed(fd, rate));
}

// Whether another program holds the terminal in exclusive mode. A privileged open gets past
// that mode, so the kernel is asked; a kernel that cannot tell counts as no hold.
bool IsHeldExclusively(int fd)
{
    int held = 0;
    return ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0;
}

// Exclusive against every other open: TIOCEXCL for other programs of ordinary users, and an
// advisory lock that also holds against privileged programs and against ourselves.
bool TakeExclusive(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    return ioctl(fd, TIOCEXCL) == 0;
}

int OpenTerminal(const QString& portName)
{
    const QByteArray path = (SerialDeviceFolder() + QLatin1Char('/') + portName).toLocal8Bit();
    UniqueFd fd(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return -1;
    struct stat info { };
    if (fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode) || !isatty(fd.get()))
        return -1;
    return fd.release();
}

} // namespace

bool IsSerialPortName(const QString& portName)
{
    // Anchored at both ends: "$" alone would also let a name with a trailing newline through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(ttyUSB|ttyACM|ttyS|rfcomm)[0-9]{1,6}")));
    return pattern.match(portName).hasMatch();
}

QString SerialDeviceFolder()
{
    const char* folder = std::getenv("TANDREL_DEV_DIR");
    if (folder != nullptr && *folder != '\0')
        return QString::fromLocal8Bit(folder);
    return QStringLiteral("/dev");
}

CCOM::CCOM()
    : m_hPort(-1)
{
}

CCOM::~CCOM()
{
    if (IsOpen())
        Close();
}

bool CCOM::Open(QString portName, std::uint32_t rate)
{
    if (IsOpen())
        Close(); // never leave a descriptor, and its lock, behind
    if (!IsSerialPortName(portName))
        return false;
    UniqueFd fd(OpenTerminal(portName));
    if (fd.get() < 0)
        return false;
    // A port another program holds is busy; its hold is left as it is.
    if (IsHeldExclusively(fd.get()))
        return false;
    if (!TakeExclusive(fd.get()))
        return false; // closing the descriptor drops the lock taken on it
    if (!ApplyLineSettings(fd.get(), rate) || tcflush(fd.get(), TCIOFLUSH) != 0) {
        ioctl(fd.get(), TIOCNXCL);
        return false;
    }
    m_bExclusiveSet = true;
    m_hPort.store(fd.release());
    return true;
}

bool CCOM::Close()
{
    const int fd = m_hPort.exchange(-1);
    if (fd < 0)
        return true;
    // Only the exclusive mode this object set is cleared: the mode belongs to the terminal,
    // not to the descriptor.
    if (std::exchange(m_bExclusiveSet, false))
        ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    return ::close(fd) == 0;
}

bool CCOM::IsOpen() const
{
    return m_hPort.load() >= 0;
}

bool CCOM::Write(const QByteArray& bytes)
{
    const int fd = m_hPort.load();
    if (fd < 0)
        return false;
    const long long boundMs = 5 + 5 * static_cast<long long>(bytes.size());
    return platform::WriteAllWithin(fd, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()), boundMs, false);
}

bool CCOM::Read(QByteArray& out)
{
    const int fd = m_hPort.load();
    if (fd < 0)
        return false;
    for (;;) {
        int queued = 0;
        if (ioctl(fd, FIONREAD, &queued) != 0)
            return false;
        if (queued <= 0)
            return true;
        QByteArray scratch(queued, Qt::Uninitialized);
        const ssize_t n = ::read(fd, scratch.data(), static_cast<size_t>(queued));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN;
        if (n == 0)
            return true;
        out.append(scratch.constData(), n);
    }
}
