#include "platform/file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

// The file a path names: a link is followed, so that replacing it updates the file it points to.
QString ReplacedFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

QString TemporaryName(const QString& folder)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = folder + QStringLiteral("/.tandrel-");
    for (int i = 0; i < 10; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int { sizeof kLetters - 1 })]);
    return name + QStringLiteral(".tmp");
}

// Created exclusively, never through a link; the process's umask gives a new file its usual mode.
int CreateTemporary(const QString& folder, QString& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TemporaryName(folder);
        const int fd = ::open(
            QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Syncs the folder so that the rename itself survives a power cut; the new file is in place already,
// so a failure here changes nothing the caller could act on.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileReplacement::FileReplacement(const QString& path)
    : m_target(ReplacedFile(path))
{
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing { };
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return; // a folder or a device is never replaced
    if (exists && ::access(target.constData(), W_OK) != 0)
        return; // nor a file the user may not write, though its folder would allow the rename
    m_fd = CreateTemporary(QFileInfo(m_target).absolutePath(), m_temporary);
    if (m_fd < 0)
        return;
    m_good = true;
    // Best effort: a file system without permissions (a FAT memory stick) refuses the change, and
    // the new file is then as good as the old one was.
    if (exists)
        ::fchmod(m_fd, existing.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    if (!m_committed)
        Fail();
}

void FileReplacement::Fail()
{
    m_good = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

bool FileReplacement::Write(const char* data, std::size_t size)
{
    while (m_good && size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail();
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return m_good;
}

bool FileReplacement::Commit()
{
    if (!m_good)
        return false;
    // EINVAL: a file system that has nothing to sync; every other error is a failed write.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        Fail();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0
        || ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData())
            != 0) {
        Fail();
        return false;
    }
    m_temporary.clear();
    m_committed = true;
    SyncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

bool ReplaceFileContents(const QString& path, const QByteArray& bytes)
{
    FileReplacement file(path);
    return file.Write(bytes) && file.Commit();
}

} // namespace platform
