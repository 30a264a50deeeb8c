#include "../platform/support_config_dir.h"
#include "app/settings_store.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

struct Default {
    const char* name;
    std::uint32_t value;
};
constexpr Default kDefaults[]
    = { { "Language", 0 }, { "UnitSetup", 0 }, { "SaturationsHigh", 94 }, { "SaturationsLow", 88 },
          { "PrHigh", 150 }, { "PrLow", 60 }, { "DesaturationsEvent", 4 }, { "PulseEvent", 6 } };

platform::RegType StoredType(const char* name)
{
    auto key = platform::RegistryKey::Open(platform::kSetupKey);
    std::uint8_t bytes[64];
    std::uint32_t size = sizeof bytes;
    platform::RegType type = platform::RegType::None;
    if (!key || !key->QueryValue(name, bytes, &size, &type))
        return platform::RegType::None;
    return type;
}

} // namespace

class SettingsWithoutKey : public FreshConfigDir { };

TEST_F(SettingsWithoutKey, ReadsGiveDefaultsAndWritesFail)
{
    EXPECT_EQ(WriteSetting("UnitSetup", "1"), 0);
    EXPECT_EQ(WriteSetting("Language", "1036"), 0);
    EXPECT_EQ(WriteSetting("DefaultCOM", "ttyUSB0"), 0);
    EXPECT_FALSE(platform::RegistryKeyExists(platform::kSetupKey));
    for (const Default& d : kDefaults)
        EXPECT_EQ(ReadSettingDword(d.name, d.value), d.value) << d.name;
    SettingStringBuffer buffer {};
    EXPECT_EQ(ReadSettingString("DefaultCOM", buffer), -1);
    EXPECT_EQ(ReadSettingText("DefaultCOM"), QString());
}

class Settings : public FreshConfigDir {
protected:
    void SetUp() override
    {
        FreshConfigDir::SetUp();
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    }
};

TEST_F(Settings, MissingValuesReadAsTheirDefaults)
{
    for (const Default& d : kDefaults)
        EXPECT_EQ(ReadSettingDword(d.name, d.value), d.value) << d.name;
    SettingStringBuffer buffer {};
    EXPECT_EQ(ReadSettingString("DefaultCOM", buffer), -1);
    EXPECT_EQ(buffer, SettingStringBuffer {});
}

TEST_F(Settings, NumbersAreStoredAsTheCLibraryReadsThem)
{
    struct Case {
        const char* text;
        std::uint32_t stored;
    };
    const Case cases[] = {
        { "1", 1 },
        { "1036", 1036 },
        { " \t\n+42abc", 42 },
        { "-5", 0xfffffffbu },
        { "0x10", 0 },
        { "abc", 0 },
        { "", 0 },
        { "- 5", 0 },
        { "2147483647", 2147483647u },
        { "99999999999", 2147483647u },
        { "-2147483648", 0x80000000u },
        { "-99999999999999999999", 0x80000000u },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WriteSetting("SaturationsHigh", c.text), 1) << c.text;
        EXPECT_EQ(ReadSettingDword("SaturationsHigh", 94), c.stored) << c.text;
    }
    EXPECT_EQ(StoredType("SaturationsHigh"), platform::RegType::Dword);
}

TEST_F(Settings, PortNameReadsBackWholeUpToNineCharacters)
{
    struct Case {
        const char* port;
        int bytes;
        const char* text;
    };
    const Case cases[] = {
        { "ttyUSB0", 16, "ttyUSB0" },
        { "COM255", 14, "COM255" },
        { "rfcomm123", 20, "rfcomm123" },
        { "ttyUSB1234", -1, "" },
        { "", 2, "" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WriteSetting("DefaultCOM", c.port), 1);
        SettingStringBuffer buffer {};
        EXPECT_EQ(ReadSettingString("DefaultCOM", buffer), c.bytes) << c.port;
        EXPECT_EQ(ReadSettingText("DefaultCOM"), QString(c.text)) << c.port;
    }
    EXPECT_EQ(StoredType("DefaultCOM"), platform::RegType::String);
}

TEST_F(Settings, OnlyTheExactNameDefaultComIsText)
{
    ASSERT_EQ(WriteSetting("DefaultCOM", "ttyS0"), 1);
    ASSERT_EQ(WriteSetting("defaultcom", "ttyS1"), 1); // the same value, now a number
    EXPECT_EQ(StoredType("DefaultCOM"), platform::RegType::Dword);
    SettingStringBuffer buffer {};
    EXPECT_EQ(ReadSettingString("DefaultCOM", buffer), 4);
    EXPECT_EQ(ReadSettingText("DefaultCOM"), QString());
}

TEST_F(Settings, ReadsIgnoreTheStoredType)
{
    ASSERT_EQ(WriteSetting("DefaultCOM", "ttyS0"), 1);
    EXPECT_EQ(ReadSettingDword("DefaultCOM", 7), 7u) << "a text longer than 4 bytes reads as the default";

    ASSERT_EQ(WriteSetting("UnitSetup", "1"), 1);
    SettingStringBuffer buffer {};
    EXPECT_EQ(ReadSettingString("UnitSetup", buffer), 4);
    EXPECT_EQ(buffer[0], u'\x0001');
    EXPECT_EQ(ReadSettingDword("unitsetup", 0), 1u) << "value names ignore letter case";
}

namespace {

// Sets an environment variable for one test, or unsets it (nullptr); the old value comes back.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (m_previous)
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

mode_t ModeOf(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(lstat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    return info.st_mode;
}

struct LinkLayout {
    const char* name;
    // Builds the layout under root; gives XDG_CONFIG_HOME (nullptr: unset), HOME and the real
    // folder the database must land in.
    void (*build)(const QString& root, QString& xdg, QString& home, QString& realFolder);
};

void XdgConfigHomeIsALink(const QString& root, QString& xdg, QString& home, QString& realFolder)
{
    QDir().mkpath(root + "/disk/config");
    QFile::link(root + "/disk/config", root + "/config");
    xdg = root + "/config";
    home = root + "/nobody";
    realFolder = root + "/disk/config/tandrel";
}

void HomeThroughALink(const QString& root, QString& xdg, QString& home, QString& realFolder)
{
    QDir().mkpath(root + "/disk/alice");
    QFile::link(root + "/disk", root + "/home");
    xdg.clear();
    home = root + "/home/alice";
    realFolder = root + "/disk/alice/.config/tandrel";
}

void TandrelFolderIsALink(const QString& root, QString& xdg, QString& home, QString& realFolder)
{
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/dotfiles/tandrel");
    QFile::setPermissions(root + "/dotfiles/tandrel", QFileDevice::Permissions(0x7755));
    QFile::link(root + "/dotfiles/tandrel", root + "/config/tandrel");
    QFile empty(root + "/dotfiles/tandrel/registry.sqlite"); // what a store refusing links left behind
    empty.open(QIODevice::WriteOnly);
    xdg = root + "/config";
    home = root + "/nobody";
    realFolder = root + "/dotfiles/tandrel";
}

class SettingsThroughLinks : public testing::TestWithParam<LinkLayout> { };

} // namespace

TEST_P(SettingsThroughLinks, KeepWhatIsWrittenInThePrivateRealFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QString xdg, home, realFolder;
    GetParam().build(root.path(), xdg, home, realFolder);
    const QByteArray xdgBytes = xdg.toLocal8Bit();
    const QByteArray homeBytes = home.toLocal8Bit();
    EnvironmentValue xdgValue("XDG_CONFIG_HOME", xdg.isEmpty() ? nullptr : xdgBytes.constData());
    EnvironmentValue homeValue("HOME", homeBytes.constData());

    ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey)) << platform::RegistryFailureReason();
    EXPECT_EQ(WriteSetting("UnitSetup", "1"), 1);
    EXPECT_EQ(WriteSetting("DefaultCOM", "ttyUSB3"), 1);
    EXPECT_EQ(ReadSettingDword("UnitSetup", 0), 1u);
    EXPECT_EQ(ReadSettingText("DefaultCOM"), QStringLiteral("ttyUSB3"));

    const QString database = realFolder + QStringLiteral("/registry.sqlite");
    EXPECT_TRUE(S_ISREG(ModeOf(database)));
    EXPECT_GT(QFileInfo(database).size(), 0);
    EXPECT_EQ(ModeOf(database) & 07777, 0600u);
    EXPECT_EQ(ModeOf(realFolder) & 07777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SettingsThroughLinks,
    testing::Values(LinkLayout { "XdgConfigHomeIsALink", XdgConfigHomeIsALink },
        LinkLayout { "HomeThroughALink", HomeThroughALink },
        LinkLayout { "TandrelFolderIsALink", TandrelFolderIsALink }),
    [](const testing::TestParamInfo<LinkLayout>& info) { return std::string(info.param.name); });
