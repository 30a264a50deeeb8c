#include "../platform/support_config_dir.h"
#include "app/settings_store.h"
#include "platform/registry.h"

#include <cstdint>
#include <gtest/gtest.h>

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
