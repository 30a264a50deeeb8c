// A virtual X server for the tests that must see what reaches a real screen (window hints,
// exposure, painted pixels): Xvfb on a display number of its own choosing, with openbox on it,
// and the environment that points a program at it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The standard output of a program run to its end (at most ten seconds).
inline QString Output(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class XServer {
public:
    ~XServer() { Stop(); }

    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        xvfb_.start("Xvfb",
            { "-displayfd", QString::number(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp" });
        const bool started = xvfb_.waitForStarted(10000);
        ::close(fds[1]);
        QByteArray number;
        pollfd readable { fds[0], POLLIN, 0 };
        while (started && !number.endsWith('\n') && ::poll(&readable, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1)
                break;
            number.append(c);
        }
        ::close(fds[0]);
        if (number.trimmed().isEmpty())
            return false;
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        for (const char* name :
            { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID" })
            environment_.remove(name);
        windowManager_.setProcessEnvironment(environment_);
        windowManager_.start("openbox", {});
        if (!windowManager_.waitForStarted(10000))
            return false;
        QTest::qWait(500);
        return true;
    }

    void Stop()
    {
        for (QProcess* process : { &windowManager_, &xvfb_ }) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    const QProcessEnvironment& Environment() const { return environment_; }

    QImage Screenshot() const
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("screen.png");
        Output("import", { "-window", "root", file }, environment_);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    QString Tool(const QStringList& arguments) const
    {
        return Output("xdotool", arguments, environment_).trimmed();
    }

private:
    QProcess xvfb_;
    QProcess windowManager_;
    QProcessEnvironment environment_;
};
