#include "platform/single_instance.h"

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
            || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!allowed)
            return false;
    }
    return true;
}

// A folder in a shared place is ours only when it is a real folder owned by us; then it is made 0700.
bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    return (info.st_mode & 07777) == kPrivateFolderMode || chmod(path.c_str(), kPrivateFolderMode) == 0;
}

} // namespace

SingleInstanceLock::~SingleInstanceLock()
{
    Release();
}

void SingleInstanceLock::Release()
{
    if (m_fd < 0)
        return;
    close(m_fd); // closing the only descriptor of the file frees the lock
    m_fd = -1;
}

QString SingleInstanceLock::LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info { };
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(runtime);
    const std::string fallback
        = QDir::tempPath().toStdString() + "/tandrel-runtime-" + std::to_string(geteuid());
    return MakePrivateFolder(fallback) ? QString::fromStdString(fallback) : QString();
}

LockOutcome SingleInstanceLock::Acquire(const QString& name)
{
    Release();
    const QString folder = LockFolder();
    if (folder.isEmpty() || !IsPlainFileName(name))
        return LockOutcome::Unavailable;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    // Close-on-exec: a program started by this one must not carry the lock past our end.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return LockOutcome::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? LockOutcome::HeldByAnother : LockOutcome::Unavailable;
    }
    m_fd = fd;
    return LockOutcome::Acquired;
}

} // namespace platform
