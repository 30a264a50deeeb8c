#include "launcher/shell.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A search path holding only the given programs, each a script that writes its name and
// arguments to a log.
class FakePrograms {
public:
    explicit FakePrograms(const QStringList& programs)
        : savedPath_(qgetenv("PATH"))
    {
        for (const QString& name : programs) {
            QFile script(bin_.filePath(name));
            if (!script.open(QIODevice::WriteOnly))
                continue;
            script.write(
                "#!/bin/sh\necho " + name.toUtf8() + " \"$@\" >> '" + QFile::encodeName(Log()) + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin_.path()));
    }
    ~FakePrograms() { qputenv("PATH", savedPath_); }

    QString Log() const { return bin_.filePath("calls.log"); }
    QString Calls() const
    {
        QFile log(Log());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
    }

private:
    QTemporaryDir bin_;
    QByteArray savedPath_;
};

TEST(DesktopShell, SettingsProgramAndFileManagerByFixedArguments)
{
    const FakePrograms programs({ "xfce4-settings-manager", "mate-control-center", "thunar", "xdg-open" });
    DesktopShell shell;
    shell.OpenControlPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programs.Calls().isEmpty(); }, 10000));
    EXPECT_EQ(programs.Calls(), "xfce4-settings-manager");

    QFile::remove(programs.Log());
    shell.OpenMyComputer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programs.Calls().isEmpty(); }, 10000));
    EXPECT_EQ(programs.Calls(), "thunar /");
}

TEST(DesktopShell, NothingHappensWithoutAProgram)
{
    const FakePrograms programs({});
    DesktopShell shell;
    shell.OpenControlPanel();
    QTest::qWait(300);
    EXPECT_TRUE(programs.Calls().isEmpty());
}

TEST(SystemKnownFolders, WindowsOnlyFoldersAreEmpty)
{
    const KnownFolders folders = SystemKnownFolders();
    EXPECT_TRUE(folders.system.isEmpty());
    EXPECT_TRUE(folders.windows.isEmpty());
    EXPECT_TRUE(folders.programFiles.isEmpty());
    EXPECT_TRUE(folders.favorites.isEmpty());
    EXPECT_EQ(folders.documents,
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

} // namespace
