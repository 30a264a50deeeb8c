// The real program started as processes: what a second copy does while the first runs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString ProgramPath()
{
    return qEnvironmentVariable("TANDREL_PROGRAM_DIR") + QStringLiteral("/Tandrel");
}

QString ReadLog(const QString& path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

class TandrelProcesses : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(ProgramPath()).isExecutable())
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_config.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        for (QProcess* process : { &first, &second }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    // Each copy logs its message boxes to its own file; both share the runtime and config folders.
    void Start(QProcess& process, const QString& logName, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        environment.insert(QStringLiteral("TANDREL_MESSAGE_LOG"), LogPath(logName));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(ProgramPath(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QString LogPath(const QString& name) const { return m_runtime.filePath(name); }

    // The first copy holds the lock once its lock file exists and it has got past the splash.
    bool WaitUntilRunning(QProcess& process)
    {
        for (int i = 0; i < 300; ++i) {
            if (process.state() == QProcess::NotRunning)
                return false;
            if (QFileInfo::exists(m_runtime.filePath(QStringLiteral("PreventSecondInstance"))) && i > 20)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QProcess first;
    QProcess second;

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
};

TEST_F(TandrelProcesses, SecondCopyShowsItsTextAndEndsLeavingTheFirstRunning)
{
    Start(first, QStringLiteral("first.log"));
    ASSERT_TRUE(WaitUntilRunning(first)) << ReadLog(LogPath(QStringLiteral("first.log"))).toStdString();

    Start(second, QStringLiteral("second.log"), { QStringLiteral("recording.dat") });
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(
        ReadLog(LogPath(QStringLiteral("second.log"))).contains(QStringLiteral("You have Run one\n")));

    QThread::msleep(300);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(ReadLog(LogPath(QStringLiteral("first.log"))).contains(QStringLiteral("You have Run one")));
}

TEST_F(TandrelProcesses, ACopyStartsAgainAfterTheFirstHasBeenKilled)
{
    Start(first, QStringLiteral("first.log"));
    ASSERT_TRUE(WaitUntilRunning(first));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));

    Start(second, QStringLiteral("second.log"));
    ASSERT_TRUE(WaitUntilRunning(second));
    EXPECT_FALSE(ReadLog(LogPath(QStringLiteral("second.log"))).contains(QStringLiteral("You have Run one")));
}

} // namespace
