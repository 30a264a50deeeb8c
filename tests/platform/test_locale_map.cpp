#include "platform/codepage.h"
#include "platform/locale_map.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {
std::string Category(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}
} // namespace

TEST(LocaleMap, LanguagesMapToLinuxLocales)
{
    EXPECT_EQ(platform::LinuxLocaleForLcid(1033), "en_US.UTF-8");
    EXPECT_EQ(platform::LinuxLocaleForLcid(1036), "fr_FR.UTF-8");
    EXPECT_EQ(platform::LinuxLocaleForLcid(2052), "zh_CN.UTF-8");
    EXPECT_EQ(platform::LinuxLocaleForLcid(1031), "");
}

TEST(LocaleMap, LanguageLocaleCodePageAndRestore)
{
    const std::string saved = platform::SetUserDefaultLocale();
    ASSERT_FALSE(saved.empty());
    const std::string userCtype = Category(LC_CTYPE);

    struct Step {
        int lcid;
        bool known;
        int codePage;
    };
    const Step steps[]
        = { { 2052, true, 936 }, { 1031, false, 936 }, { 1036, true, 1252 }, { 1033, true, 1252 } };
    for (const Step& step : steps) {
        const std::string before = Category(LC_CTYPE);
        EXPECT_EQ(platform::SetLocaleForLcid(step.lcid), step.known) << step.lcid;
        if (step.known) {
            const std::string ctype = Category(LC_CTYPE);
            EXPECT_TRUE(ctype == platform::LinuxLocaleForLcid(step.lcid) || ctype == "C.UTF-8") << ctype;
        } else {
            EXPECT_EQ(Category(LC_CTYPE), before) << "an unknown language keeps the locale";
        }
        EXPECT_EQ(platform::CurrentCodePage(), step.codePage) << step.lcid;
        EXPECT_EQ(Category(LC_NUMERIC), "C");
    }

    EXPECT_TRUE(platform::RestoreLocale(saved));
    EXPECT_EQ(Category(LC_CTYPE), userCtype);
    EXPECT_EQ(Category(LC_NUMERIC), "C");
}
