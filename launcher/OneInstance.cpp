#include "launcher/OneInstance.h"

#include "launcher/message_box.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kRaiseWriteTimeoutMs = 1000;
constexpr qint64 kMaxTitleBytes = 4096;

class InstanceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString RuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(QFile::decodeName(xdg)).isDir())
        return QFile::decodeName(xdg);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TOneInstance::TOneInstance(QObject* owner)
{
    if (owner && !owner->findChildren<TOneInstance*>(Qt::FindDirectChildrenOnly).isEmpty())
        throw EOneInstance(("OneInstance component duplicated in " + owner->objectName()).toStdString());
    setParent(owner);
    ProgramFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    TerminateApplication = [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
}

TOneInstance::~TOneInstance()
{
    if (ownsMutex_)
        CloseInstanceMutex();
    else
        ActivatePriorInstance();
}

void TOneInstance::Loaded()
{
    priorTitle_ = ApplicationTitle();
    if (!PriorInstanceExists()) {
        CreateInstanceMutex();
        ownsMutex_ = true;
        return;
    }
    ownsMutex_ = false;
    if (ApplicationExists)
        ApplicationExists(this);
    if (Terminate) {
        if (InformUser)
            RaiseInstanceError("Another instance of this application appears to be running. You must \r\n"
                               "close any previous instances before continuing. ");
        TerminateApplication();
    } else if (InformUser) {
        LauncherMessageBox("Another instance of this application appears to be running!", ApplicationTitle(),
            QMessageBox::Warning);
    }
}

QString TOneInstance::InstancePath(const QString& suffix) const
{
    // Any file name, however long or odd, gives a short name that is safe in a path.
    const QByteArray hash = QCryptographicHash::hash(ProgramFileName.toUtf8(), QCryptographicHash::Sha256);
    return QDir(RuntimeFolder()).filePath("autorun-" + QString::fromLatin1(hash.toHex().left(32)) + suffix);
}

// Taking the lock is the test: whoever holds it is the earlier copy.
bool TOneInstance::PriorInstanceExists()
{
    try {
        const QByteArray path = QFile::encodeName(InstancePath(".lock"));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw InstanceError(ErrnoText().toStdString());
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd_ = fd;
            return false;
        }
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK)
            return true;
        errno = lockError;
        throw InstanceError(ErrnoText().toStdString());
    } catch (const std::exception& error) {
        ReportInstanceException(
            "Unable to verify that Mutex already exists!", QString::fromLocal8Bit(error.what()));
        return true;
    }
}

void TOneInstance::CreateInstanceMutex()
{
    const QString socketPath = InstancePath(".socket");
    // Only the holder of the lock gets here, so a socket file left by a killed copy is stale.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRaiseRequest(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!server_->listen(socketPath))
        ReportInstanceException("Unable to create Mutex!", server_->errorString());
}

void TOneInstance::CloseInstanceMutex()
{
    if (server_)
        server_->close();
    if (lockFd_ >= 0 && ::close(lockFd_) != 0)
        ReportInstanceException("Unable to close Mutex!", ErrnoText());
    lockFd_ = -1;
}

void TOneInstance::ActivatePriorInstance()
{
    if (!RaisePriorInstance || priorTitle_.isEmpty())
        return;
    SetApplicationTitle(QString());
    QLocalSocket socket;
    socket.connectToServer(InstancePath(".socket"));
    if (!socket.waitForConnected(kRaiseWriteTimeoutMs))
        return;
    socket.write(priorTitle_.toUtf8().left(kMaxTitleBytes - 1) + '\n');
    socket.waitForBytesWritten(kRaiseWriteTimeoutMs);
    socket.disconnectFromServer();
}

void TOneInstance::ReadRaiseRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kMaxTitleBytes)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine(kMaxTitleBytes);
    if (line.endsWith('\n'))
        line.chop(1);
    const QString title = QString::fromUtf8(line);
    socket->disconnectFromServer();
    // The later copy looks for a top-level window with its prior title: the owner's window
    // carries the caption, the application's own window the application title.
    auto* owner = qobject_cast<QWidget*>(parent());
    if (owner && (owner->window()->windowTitle() == title || ApplicationTitle() == title))
        RaiseOwnerWindow();
}

void TOneInstance::RaiseOwnerWindow()
{
    QWidget* window = qobject_cast<QWidget*>(parent())->window();
    for (QWidget* w : { window, QApplication::activeModalWidget() }) {
        if (!w)
            continue;
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
    }
}

void TOneInstance::RaiseInstanceError(const QString& text)
{
    LauncherMessageBox(text, ApplicationTitle(), QMessageBox::Critical);
}

void TOneInstance::ReportInstanceException(const QString& context, const QString& error)
{
    RaiseInstanceError(context + " An Exception was raised " + "with the message : " + error);
}
