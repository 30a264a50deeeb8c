// The one way the program writes a file: wholly new or untouched, nothing left behind, the old
// file's permissions kept and a link followed to the file it names. Full disks: files_test_failed_writes.
#include "platform/file_replacement.h"
#include "support/file_contents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::ReadAll;
using test_support::WriteAll;

mode_t ModeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList FilesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(FileReplacement, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ID 5  Name Smith.dat"));
    WriteAll(path, QByteArray(5000, 'o'));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);

    ASSERT_TRUE(platform::ReplaceFileContents(path, "new"));

    EXPECT_EQ(ReadAll(path), QByteArray("new"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(FilesIn(dir), QStringList { QStringLiteral("ID 5  Name Smith.dat") });

    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    ASSERT_TRUE(platform::ReplaceFileContents(fresh, QByteArray()));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(ReadAll(fresh), QByteArray());
}

TEST(FileReplacement, LinkedFileIsReplacedThroughItsLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString target = dir.filePath(QStringLiteral("elsewhere/report.txt"));
    const QString link = dir.filePath(QStringLiteral("report.txt"));
    WriteAll(target, "old");
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(platform::ReplaceFileContents(link, "new"));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(target), QByteArray("new"));
}

TEST(FileReplacement, FailureLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocked = dir.filePath(QStringLiteral("blocked.dat")); // a folder stands there
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(platform::ReplaceFileContents(blocked, "new"));
    EXPECT_FALSE(platform::ReplaceFileContents(dir.filePath(QStringLiteral("missing/r.dat")), "new"));

    const QString kept = dir.filePath(QStringLiteral("kept.dat"));
    WriteAll(kept, "old");
    {
        platform::FileReplacement abandoned(kept);
        ASSERT_TRUE(abandoned.IsGood());
        ASSERT_TRUE(abandoned.Write("half of it"));
    } // never committed
    EXPECT_EQ(ReadAll(kept), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir), QStringList { QStringLiteral("kept.dat") });

    // A file the user made read-only stays, although its folder would allow the rename (root may
    // write it anyway).
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0444), 0);
    EXPECT_EQ(platform::ReplaceFileContents(kept, "new"), ::geteuid() == 0);
    EXPECT_EQ(ReadAll(kept), ::geteuid() == 0 ? QByteArray("new") : QByteArray("old"));
}

} // namespace
