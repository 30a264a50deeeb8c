#include "platform/registry.h"
#include "support_config_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::CreateRegistryKey;
using platform::RegistryKey;
using platform::RegType;

namespace {

constexpr const char* kKey = "SOFTWARE\\tandrel\\setup";

mode_t ModeOf(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool Exists(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

std::unique_ptr<RegistryKey> CreateAndOpen(const char* path = kKey)
{
    EXPECT_TRUE(CreateRegistryKey(path));
    return RegistryKey::Open(path);
}

} // namespace

class Registry : public FreshConfigDir { };

TEST_F(Registry, OpeningNeverCreatesTheDatabaseOrAKey)
{
    EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
    EXPECT_FALSE(platform::RegistryKeyExists(kKey));
    EXPECT_FALSE(Exists(platform::RegistryDatabasePath()));

    ASSERT_TRUE(CreateRegistryKey(kKey));
    EXPECT_EQ(RegistryKey::Open("SOFTWARE\\tandrel\\patientinfo"), nullptr);
    EXPECT_TRUE(platform::RegistryKeyExists("SOFTWARE\\tandrel")); // parents are made with the key
    EXPECT_FALSE(platform::RegistryKeyExists("SOFTWARE\\tandrel\\patientinfo"));
}

TEST_F(Registry, DatabaseFolderAndFileArePrivate)
{
    const std::string folder = ConfigPath() + "/tandrel";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(CreateRegistryKey(kKey));
    EXPECT_EQ(platform::RegistryDatabasePath(), folder + "/registry.sqlite");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(platform::RegistryDatabasePath()), 0600u);

    // A file made readable by others in the meantime is closed again when it is next opened.
    chmod(platform::RegistryDatabasePath().c_str(), 0644);
    auto key = RegistryKey::Open(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ModeOf(platform::RegistryDatabasePath()), 0600u);
}

TEST_F(Registry, ValuesKeepTheirTypeAndRawBytes)
{
    auto key = CreateAndOpen();
    ASSERT_NE(key, nullptr);
    const std::array<unsigned char, 5> bytes { 0x00, 0xff, 0x10, 0x00, 0x7f };
    ASSERT_TRUE(key->SetValue("Blob", RegType::Binary, bytes.data(), bytes.size()));
    ASSERT_TRUE(key->SetValue("Empty", RegType::String, nullptr, 0));

    std::array<unsigned char, 8> out {};
    out.fill(0xaa);
    std::uint32_t size = out.size();
    RegType type = RegType::None;
    ASSERT_TRUE(key->QueryValue("Blob", out.data(), &size, &type));
    EXPECT_EQ(type, RegType::Binary);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), 5), 0);
    EXPECT_EQ(out[5], 0xaa); // a shorter value fills only its own length

    size = out.size();
    ASSERT_TRUE(key->QueryValue("Empty", out.data(), &size, &type));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, RegType::String);
}

TEST_F(Registry, SizeCapOfTheReader)
{
    auto key = CreateAndOpen();
    ASSERT_NE(key, nullptr);
    const std::uint32_t dword = 0x01020304;
    ASSERT_TRUE(key->SetValue("Number", RegType::Dword, &dword, sizeof dword));

    struct Case {
        std::uint32_t capacity;
        bool ok;
    };
    for (const Case c : { Case { 3, false }, Case { 4, true }, Case { 0, false }, Case { 100, true } }) {
        std::array<unsigned char, 100> out {};
        std::uint32_t size = c.capacity;
        EXPECT_EQ(key->QueryValue("Number", out.data(), &size, nullptr), c.ok) << c.capacity;
        EXPECT_EQ(size, 4u) << "the stored size is reported either way";
        if (!c.ok) {
            EXPECT_EQ(out[0], 0) << "a failed read leaves the buffer alone";
        }
    }
    std::uint32_t size = 0;
    std::uint32_t out = 0;
    EXPECT_TRUE(key->QueryValue("Number", nullptr, &size)) << "a size query";
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(key->QueryValue("Missing", &out, &size));
}

TEST_F(Registry, NamesCompareWithoutLetterCase)
{
    ASSERT_TRUE(CreateRegistryKey("Software\\Tandrel\\Setup"));
    EXPECT_TRUE(CreateRegistryKey(kKey)); // the same key: nothing new, still success
    auto key = RegistryKey::Open("software\\TANDREL\\setup\\");
    ASSERT_NE(key, nullptr);

    const std::uint32_t first = 1, second = 2;
    ASSERT_TRUE(key->SetValue("UnitSetup", RegType::Dword, &first, 4));
    ASSERT_TRUE(key->SetValue("unitsetup", RegType::Dword, &second, 4));
    ASSERT_TRUE(key->SetValue("Größe", RegType::Dword, &first, 4));

    auto other = RegistryKey::Open(kKey);
    ASSERT_NE(other, nullptr);
    std::uint32_t out = 0, size = 4;
    ASSERT_TRUE(other->QueryValue("UNITSETUP", &out, &size));
    EXPECT_EQ(out, 2u);
    size = 4;
    EXPECT_FALSE(other->QueryValue("GRÖSSE", &out, &size)) << "letters map one to one";
    size = 4;
    EXPECT_TRUE(other->QueryValue("GRÖßE", &out, &size));
}

TEST_F(Registry, WritesSurviveReopeningAndDeletesAreFinal)
{
    {
        auto key = CreateAndOpen();
        ASSERT_NE(key, nullptr);
        const char text[] = "kept";
        ASSERT_TRUE(key->SetValue("Text", RegType::String, text, sizeof text));
        ASSERT_TRUE(key->SetValue("Gone", RegType::String, text, sizeof text));
        ASSERT_TRUE(key->DeleteValue("GONE"));
        EXPECT_FALSE(key->DeleteValue("Gone"));
    }
    auto key = RegistryKey::Open(kKey);
    ASSERT_NE(key, nullptr);
    char text[8] = {};
    std::uint32_t size = sizeof text;
    ASSERT_TRUE(key->QueryValue("text", text, &size));
    EXPECT_STREQ(text, "kept");
    size = sizeof text;
    EXPECT_FALSE(key->QueryValue("Gone", text, &size));

    ASSERT_TRUE(platform::DeleteRegistryKey("SOFTWARE\\tandrel"));
    EXPECT_FALSE(platform::RegistryKeyExists(kKey)) << "keys below go with their parent";
    EXPECT_TRUE(platform::RegistryKeyExists("SOFTWARE"));
    size = sizeof text;
    EXPECT_FALSE(key->QueryValue("Text", text, &size));
    EXPECT_FALSE(key->SetValue("Text", RegType::String, "x", 2)) << "a deleted key takes no values";
}

TEST_F(Registry, CorruptDatabaseReadsNothingAndIsNotOverwritten)
{
    const std::string folder = ConfigPath() + "/tandrel";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const QByteArray garbage(4096, 'x');
    {
        QFile file(QString::fromStdString(platform::RegistryDatabasePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
    EXPECT_FALSE(CreateRegistryKey(kKey));
    EXPECT_FALSE(platform::RegistryKeyExists(kKey));
    EXPECT_FALSE(platform::DeleteRegistryKey(kKey));

    QFile file(QString::fromStdString(platform::RegistryDatabasePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_F(Registry, UnreadableDatabaseStaysUnreadable)
{
    ASSERT_TRUE(CreateRegistryKey(kKey));
    const std::string path = platform::RegistryDatabasePath();
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const bool privileged = geteuid() == 0; // permissions do not bind the superuser
    const auto key = RegistryKey::Open(kKey);
    EXPECT_EQ(ModeOf(path), 0u) << "opening never widens the file's permissions";
    if (!privileged) {
        EXPECT_EQ(key, nullptr);
        EXPECT_FALSE(CreateRegistryKey(kKey));
    }
    chmod(path.c_str(), 0600);
}

// A store that is not plainly the user's own is never opened, read or written, and the reason says
// what is wrong with it.
struct Refusal {
    const char* name;
    bool needsPrivilege; // only the superuser can give a file to another user
    // Turns the good store in folder into the refused one; returns the reason expected.
    std::string (*spoil)(const std::string& folder);
};

std::string LinkedDatabase(const std::string& folder)
{
    const std::string database = folder + "/registry.sqlite";
    const std::string elsewhere = folder + "/elsewhere.sqlite";
    EXPECT_EQ(rename(database.c_str(), elsewhere.c_str()), 0);
    EXPECT_EQ(symlink(elsewhere.c_str(), database.c_str()), 0);
    return "the file is a symbolic link";
}

std::string LinkedJournal(const std::string& folder)
{
    const std::string target = folder + "/elsewhere";
    EXPECT_EQ(symlink(target.c_str(), (folder + "/registry.sqlite-journal").c_str()), 0);
    return "its journal " + folder + "/registry.sqlite-journal is a symbolic link";
}

constexpr uid_t kOtherUser = 4242;

std::string DatabaseOfAnotherUser(const std::string& folder)
{
    EXPECT_EQ(chown((folder + "/registry.sqlite").c_str(), kOtherUser, kOtherUser), 0);
    return "the file belongs to another user";
}

std::string FolderOfAnotherUser(const std::string& folder)
{
    EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    return "the folder " + folder + " belongs to another user";
}

class RegistryRefuses : public FreshConfigDir, public testing::WithParamInterface<Refusal> { };

TEST_P(RegistryRefuses, AStoreThatIsNotTheUsersOwn)
{
    if (GetParam().needsPrivilege && geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    const std::string folder = ConfigPath() + "/tandrel";
    {
        auto key = CreateAndOpen();
        ASSERT_NE(key, nullptr);
        const std::uint32_t value = 7;
        ASSERT_TRUE(key->SetValue("Kept", RegType::Dword, &value, sizeof value));
    }
    const std::string reason = GetParam().spoil(folder);
    const auto bytesOf = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const std::string real = Exists(folder + "/elsewhere.sqlite") ? folder + "/elsewhere.sqlite"
                                                                  : platform::RegistryDatabasePath();
    const QByteArray before = bytesOf(real);

    EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
    EXPECT_EQ(platform::RegistryFailureReason(), reason);
    EXPECT_FALSE(CreateRegistryKey(kKey));
    EXPECT_EQ(platform::RegistryFailureReason(), reason);
    EXPECT_FALSE(platform::DeleteRegistryKey(kKey));
    EXPECT_EQ(bytesOf(real), before) << "the refused store is left as it was";
    EXPECT_FALSE(Exists(folder + "/elsewhere")) << "nothing is written through the link";
    chown(folder.c_str(), geteuid(), getegid()); // the temporary folder can be removed again
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryRefuses,
    testing::Values(Refusal { "LinkedDatabase", false, LinkedDatabase },
        Refusal { "LinkedJournal", false, LinkedJournal },
        Refusal { "DatabaseOfAnotherUser", true, DatabaseOfAnotherUser },
        Refusal { "FolderOfAnotherUser", true, FolderOfAnotherUser }),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(Registry, AFolderThatCannotBeMadeIsNamed)
{
    const std::string blocker = ConfigPath() + "/file";
    {
        QFile file(QString::fromStdString(blocker));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    EXPECT_FALSE(CreateRegistryKey(kKey));
    EXPECT_EQ(platform::RegistryFailureReason(),
        "the folder " + blocker + "/config cannot be made (Not a directory)");
}

// Two programs writing the same database at once: every write of both lands.
constexpr int kSharedWrites = 150;

TEST_F(Registry, TwoProgramsShareTheDatabase)
{
    ASSERT_TRUE(CreateRegistryKey(kKey));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TANDREL_TEST_SHARED_CONFIG", QString::fromStdString(ConfigPath()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=RegistryChild.WriteMany" });
    ASSERT_TRUE(child.waitForStarted());

    auto key = RegistryKey::Open(kKey);
    ASSERT_NE(key, nullptr);
    int written = 0;
    for (std::uint32_t i = 0; i < kSharedWrites; ++i)
        written += key->SetValue("parent" + std::to_string(i), RegType::Dword, &i, 4) ? 1 : 0;
    EXPECT_EQ(written, kSharedWrites);

    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    for (std::uint32_t i = 0; i < kSharedWrites; ++i) {
        std::uint32_t value = 0, size = 4;
        ASSERT_TRUE(key->QueryValue("child" + std::to_string(i), &value, &size)) << i;
        EXPECT_EQ(value, i);
    }
}

// Runs only as the child of TwoProgramsShareTheDatabase.
TEST(RegistryChild, WriteMany)
{
    const char* shared = std::getenv("TANDREL_TEST_SHARED_CONFIG");
    if (!shared)
        GTEST_SKIP() << "helper of TwoProgramsShareTheDatabase";
    setenv("XDG_CONFIG_HOME", shared, 1);
    auto key = RegistryKey::Open(kKey);
    ASSERT_NE(key, nullptr);
    for (std::uint32_t i = 0; i < kSharedWrites; ++i)
        ASSERT_TRUE(key->SetValue("child" + std::to_string(i), RegType::Dword, &i, 4)) << i;
}
