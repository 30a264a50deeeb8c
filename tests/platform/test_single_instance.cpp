#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <thread>

using platform::LockOutcome;
using platform::SingleInstanceLock;

namespace {

constexpr const char* kLockName = "PreventSecondInstance";

// Another copy of this test program that tries the lock in XDG_RUNTIME_DIR of this one, prints
// "acquired" or "held", and keeps an acquired lock until it is killed.
class LockingChild {
public:
    LockingChild()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TANDREL_TEST_LOCK_DIR", SingleInstanceLock::LockFolder());
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=LockChild.Hold" });
    }
    ~LockingChild()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // The child's answer, once it has one (its other output is the test framework's).
    std::string Answer()
    {
        const QByteArray marker = "lock: ";
        for (;;) {
            while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning)
                m_process.waitForReadyRead(1000);
            if (!m_process.canReadLine())
                return "no answer";
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(marker))
                return line.mid(marker.size()).toStdString();
        }
    }
    void KillHard()
    {
        m_process.kill(); // SIGKILL: the child gets no chance to clean up
        ASSERT_TRUE(m_process.waitForFinished(30000));
    }

private:
    QProcess m_process;
};

} // namespace

TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns)
{
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(kLockName), LockOutcome::Acquired);
    EXPECT_TRUE(lock.IsLocked());

    SingleInstanceLock sameProcess;
    EXPECT_EQ(sameProcess.Acquire(kLockName), LockOutcome::HeldByAnother);
    EXPECT_FALSE(sameProcess.TryLock(kLockName));

    LockingChild child;
    EXPECT_EQ(child.Answer(), "held");

    lock.Release();
    EXPECT_TRUE(sameProcess.TryLock(kLockName));
}

TEST(SingleInstance, KilledCopyDoesNotBlockTheNextStart)
{
    LockingChild child;
    ASSERT_EQ(child.Answer(), "acquired");
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(kLockName), LockOutcome::HeldByAnother);

    child.KillHard();
    EXPECT_EQ(lock.Acquire(kLockName), LockOutcome::Acquired);
    struct stat info { };
    ASSERT_EQ(stat((SingleInstanceLock::LockFolder() + "/" + kLockName).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SingleInstance, OnlyPlainFileNamesAreLocked)
{
    SingleInstanceLock lock;
    for (const char* name : { "", "..", "../escape", "a/b" })
        EXPECT_EQ(lock.Acquire(name), LockOutcome::Unavailable) << name;
    EXPECT_TRUE(lock.TryLock("../escape")) << "an unusable lock does not stop the program";
    EXPECT_FALSE(QDir(SingleInstanceLock::LockFolder() + "/..").exists("escape"));
}

TEST(SingleInstance, WithoutRuntimeFolderAPrivateOneIsUsed)
{
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", (saved + "/missing").c_str(), 1);
    const QString forMissingFolder = SingleInstanceLock::LockFolder();
    unsetenv("XDG_RUNTIME_DIR");
    const QString folder = SingleInstanceLock::LockFolder();
    EXPECT_EQ(forMissingFolder, folder);
    SingleInstanceLock lock;
    const LockOutcome outcome = lock.Acquire("TandrelFallbackTest");
    lock.Release();
    QFile::remove(folder + "/TandrelFallbackTest");
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);

    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(outcome, LockOutcome::Acquired);
    struct stat info { };
    ASSERT_EQ(lstat(folder.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}

// Runs only as the child of the tests above.
TEST(LockChild, Hold)
{
    const char* folder = std::getenv("TANDREL_TEST_LOCK_DIR");
    if (!folder)
        GTEST_SKIP() << "helper of the lock tests";
    setenv("XDG_RUNTIME_DIR", folder, 1);
    SingleInstanceLock lock;
    const bool acquired = lock.Acquire(kLockName) == LockOutcome::Acquired;
    std::cout << "lock: " << (acquired ? "acquired" : "held") << std::endl;
    if (acquired)
        std::this_thread::sleep_for(std::chrono::seconds(120));
}
