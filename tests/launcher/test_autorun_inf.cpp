#include "launcher/autorun_inf.h"
#include "support_fixtures.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(AutorunInf, FindsTheFirstLineWhoseWholeNameMatchesWithoutCase)
{
    const struct {
        QByteArray text;
        QByteArray name;
        QByteArray expected;
    } cases[] = {
        { "[autorun]\r\nBRIDGE=setup.exe\r\n", "bridge", "setup.exe" },
        { "bridge =setup.exe", "bridge", "" },
        { "bridge =setup.exe", "bridge ", "setup.exe" },
        { "title=A\ntitle=B\n", "title", "A" },
        { "title= A = B \r\n", "title", " A = B " },
        { "task=1\rtitle=T\r", "title", "T" },
        { "task=1\r\n\r\ntitle=T", "title", "T" },
        { QByteArray("title=A\0\ntask=1", 15), "task", "" },
        { "title\ntask=2", "title", "" },
        // A byte-order mark is part of the first line's name.
        { "\xEF\xBB\xBFtitle=A\r\ntitle=B\r\n", "title", "B" },
        { "\xEF\xBB\xBFtitle=A\r\n", "title", "" },
        { "", "title", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutorunInf(c.text).Value(c.name), c.expected) << c.text.constData();
}

TEST(AutorunInf, SwitchIsOnOnlyForExactTrue)
{
    const AutorunInf inf("a=true\nb=True\nc=true \nd=1\n");
    EXPECT_TRUE(inf.Switch("a"));
    EXPECT_TRUE(inf.Switch("A"));
    EXPECT_FALSE(inf.Switch("b"));
    EXPECT_FALSE(inf.Switch("c"));
    EXPECT_FALSE(inf.Switch("d"));
    EXPECT_FALSE(inf.Switch("missing"));
}

TEST(ParseInfNumber, DecimalAndHexadecimalWithNothingAfter)
{
    const struct {
        QByteArray text;
        std::optional<qint32> expected;
    } cases[] = {
        { "640", 640 },
        { "  640", 640 },
        { "+7", 7 },
        { "-7", -7 },
        { "$1F", 31 },
        { "x1f", 31 },
        { "X10", 16 },
        { "0x1F", 31 },
        { "-$10", -16 },
        { "0", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", std::numeric_limits<qint32>::min() },
        { "$FFFFFFFF", -1 },
        { "2147483648", std::nullopt },
        { "$100000000", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "640 ", std::nullopt },
        { "\t640", std::nullopt },
        { "64O", std::nullopt },
        { "1.5", std::nullopt },
        { "$", std::nullopt },
        { "0x", std::nullopt },
        { "-", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInfNumber(c.text), c.expected) << c.text.constData();
}

TEST(ReadAutorunSettings, AppliesTheGuardsBetweenKeys)
{
    const AutorunSettings bridge
        = ReadAutorunSettings(AutorunInf("title=T\nbridge= \tsetup.exe \r\nwidth=9"), "/cd");
    EXPECT_EQ(bridge.bridge, "setup.exe");
    EXPECT_TRUE(bridge.caption.isEmpty());
    EXPECT_FALSE(bridge.clientWidth);

    const struct {
        const char* text;
        std::optional<qint32> width, height;
    } sizes[] = {
        { "width=640\nheight=480", 640, 480 },
        { "width=640\nheight=tall", 640, std::nullopt },
        { "width=wide\nheight=480", std::nullopt, std::nullopt },
        { "height=480", std::nullopt, std::nullopt },
    };
    for (const auto& c : sizes) {
        const AutorunSettings s = ReadAutorunSettings(AutorunInf(c.text), "/cd");
        EXPECT_EQ(s.clientWidth, c.width) << c.text;
        EXPECT_EQ(s.clientHeight, c.height) << c.text;
    }

    const struct {
        const char* text;
        BorderStyle border;
        bool winmax, center;
        std::optional<qint32> left, top;
    } frames[] = {
        { "border=3\ncenter=true\ntop=10\nleft=5", BorderStyle::FullScreen, false, false, {}, {} },
        { "border=0\nwinmax=true", BorderStyle::Sizeable, true, false, {}, {} },
        { "border=1\nwinmax=true", BorderStyle::Single, false, false, {}, {} },
        { "border=2", BorderStyle::None, false, false, {}, {} },
        { "border=9", BorderStyle::Designed, false, false, {}, {} },
        { "border=x", BorderStyle::Sizeable, false, false, {}, {} },
        { "center=true\ntop=10\nleft=5", BorderStyle::Sizeable, false, true, {}, {} },
        { "top=10\nleft=5", BorderStyle::Sizeable, false, false, 5, 10 },
        { "top=10", BorderStyle::Sizeable, false, false, {}, {} },
        { "top=10\nleft=five", BorderStyle::Sizeable, false, false, {}, {} },
    };
    for (const auto& c : frames) {
        const AutorunSettings s = ReadAutorunSettings(AutorunInf(c.text), "/cd");
        EXPECT_EQ(s.border, c.border) << c.text;
        EXPECT_EQ(s.winmax, c.winmax) << c.text;
        EXPECT_EQ(s.center, c.center) << c.text;
        EXPECT_EQ(s.left, c.left) << c.text;
        EXPECT_EQ(s.top, c.top) << c.text;
    }
}

TEST(ReadAutorunSettings, TitleIconPageAndSwitches)
{
    const struct {
        const char* text;
        QString caption;
        QByteArray icon, page;
        bool winscroll, staytop;
        qint32 task;
    } cases[] = {
        { "", "Lorvane 2", "", "", false, false, 0 },
        { "title= \t ", "Lorvane 2", "", "", false, false, 0 },
        { "title= My CD ", " My CD ", "", "", false, false, 0 },
        { "icon=Autorun.ico", "Lorvane 2", "", "", false, false, 0 },
        { "icon= icons\\autorun.ico ", "Lorvane 2", "/cd\\icons\\autorun.ico", "", false, false, 0 },
        { "html=index.htm", "Lorvane 2", "", "", false, false, 0 },
        { "html=cd\\html\\index.htm", "Lorvane 2", "", "/cd\\html\\index.htm", false, false, 0 },
        { "winscroll=True\nstaytop=true\ntask=2", "Lorvane 2", "", "", false, true, 2 },
        { "winscroll=true\ntask=$1", "Lorvane 2", "", "", true, false, 1 },
        // Valid UTF-8 is read as UTF-8, anything else as Windows-1252, paths included.
        { "title=D\xC3\xA9mo \xE2\x82\xAC", "D\u00e9mo \u20ac", "", "", false, false, 0 },
        { "title=D\xE9mo \x80\x93\x81\nhtml=x\\D\xE9mo\\i.htm", "D\u00e9mo \u20ac\u201c\u0081", "",
            "/cd\\D\xC3\xA9mo\\i.htm", false, false, 0 },
    };
    for (const auto& c : cases) {
        const AutorunSettings s = ReadAutorunSettings(AutorunInf(c.text), "/cd");
        EXPECT_EQ(s.caption, c.caption) << c.text;
        EXPECT_EQ(s.iconPath, c.icon) << c.text;
        EXPECT_EQ(s.pagePath, c.page) << c.text;
        EXPECT_EQ(s.winscroll, c.winscroll) << c.text;
        EXPECT_EQ(s.staytop, c.staytop) << c.text;
        EXPECT_EQ(s.task, c.task) << c.text;
    }
}

TEST(BridgePath, JoinsTheValueToTheLauncherFolder)
{
    EXPECT_EQ(BridgePath("macro:cdrompath\\setup.exe", "/cd"), "/cd\\setup.exe");
    EXPECT_EQ(BridgePath("\\setup.exe", "/cd"), "/cd\\setup.exe");
    EXPECT_EQ(BridgePath("setup.exe", "/cd"), "/cd\\setup.exe");
    EXPECT_EQ(BridgePath("macro:cdrompath", "/cd"), "/cd\\");
    EXPECT_EQ(BridgePath("MACRO:cdrompath\\x", "/cd"), "/cd\\MACRO:cdrompath\\x");
}

TEST(AutorunInfLoad, UnreadableFilesGiveNothing)
{
    LauncherFixture fixture;
    fixture.WriteFile("cd/autorun.inf", "title=T\r\n");
    ASSERT_TRUE(AutorunInf::Load(fixture.Path("cd/autorun.inf")));
    EXPECT_EQ(AutorunInf::Load(fixture.Path("cd/autorun.inf"))->Value("title"), "T");
    EXPECT_FALSE(AutorunInf::Load(fixture.Path("cd/missing.inf")));
    EXPECT_FALSE(AutorunInf::Load(fixture.Path("cd")));
}

// The largest file the launcher reads, made of settings lines, read and applied at once.
TEST(AutorunInfLoad, LargestFileIsReadWhole)
{
    QByteArray text = "[autorun]\r\ntitle=Big\r\n";
    constexpr qsizetype kLargest = 16 * 1024 * 1024;
    const QByteArray filler = "=\n";
    for (int n = 0; text.size() < kLargest - 64; ++n)
        text += "k" + filler;
    text += "html=.\\x\\i.htm";
    text.append(kLargest - text.size(), ' ');
    LauncherFixture fixture;
    fixture.WriteFile("cd/autorun.inf", text);

    const std::optional<AutorunInf> inf = AutorunInf::Load(fixture.Path("cd/autorun.inf"));
    ASSERT_TRUE(inf);
    const AutorunSettings settings = ReadAutorunSettings(*inf, "/cd");
    EXPECT_EQ(settings.caption, "Big");
    EXPECT_TRUE(settings.pagePath.startsWith("/cd\\x\\i.htm"));
}

} // namespace
