#include "launcher/macro_links.h"
#include "support_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class MacroLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : { "cd/setup.exe", "cd/a b.txt", "cd/a+b.txt", "cd/cdrompath.txt",
                 "cd/win/w.txt", "outside.txt", "home/Documents/report.txt" })
            fixture.WriteFile(file);
        fixture.MakeFolder("cd/docs");
        QFile::link(fixture.Path("outside.txt"), fixture.Path("cd/link-out.txt"));

        context.launcherFolder = fixture.LauncherFolder();
        context.folders.documents = QFile::encodeName(fixture.Path("home/Documents"));
        // A value that itself holds a later token: it is expanded again.
        context.folders.windows = "cdrompath\\win";
        context.shell = &shell;
        context.closeMainWindow = [this] { shell.actions << "close"; };
    }

    QString Cd(const QString& relative) const
    {
        return QFileInfo(fixture.Path("cd/" + relative)).canonicalFilePath();
    }

    LauncherFixture fixture;
    RecordingShell shell;
    MacroContext context;
};

TEST_F(MacroLinks, TranslatesMacrosIntoShellActions)
{
    const QString cd = QString::fromLocal8Bit(fixture.LauncherFolder());
    const struct {
        QString url;
        TranslateResult result;
        QStringList actions;
    } cases[] = {
        { "macro:close", TranslateResult::Aborted, { "close" } },
        { "macro:  close \t", TranslateResult::Aborted, { "close" } },
        { " macro:%20close%09", TranslateResult::Aborted, { "close" } },
        { "macro:Close", TranslateResult::Aborted, {} },
        { "MACRO:close", TranslateResult::NotTranslated, {} },
        { "http://example.com/index.htm", TranslateResult::NotTranslated, {} },
        { "macro:controlpanel", TranslateResult::Aborted, { "controlpanel" } },
        { "macro:mycomputer", TranslateResult::Aborted, { "mycomputer" } },
        { "macro:cdrompath\\setup.exe", TranslateResult::Aborted, { "file:" + Cd("setup.exe") } },
        { "macro:cdrompath%5Csetup.exe", TranslateResult::Aborted, { "file:" + Cd("setup.exe") } },
        { "macro:cdrompath\\docs", TranslateResult::Aborted, { "folder:" + Cd("docs") } },
        { "macro:cdrompath", TranslateResult::Aborted, { "folder:" + cd } },
        { "macro:cdrompath\\a+b.txt", TranslateResult::Aborted, { "file:" + Cd("a b.txt") } },
        { "macro:cdrompath\\a%2Bb.txt", TranslateResult::Aborted, { "file:" + Cd("a+b.txt") } },
        { "macro:cdrompath\\cdrompath.txt", TranslateResult::Aborted, { "file:" + Cd("cdrompath.txt") } },
        { "macro:winpath\\w.txt", TranslateResult::Aborted, { "file:" + Cd("win/w.txt") } },
        { "macro:mydocpath\\report.txt", TranslateResult::Aborted,
            { "file:" + QFileInfo(fixture.Path("home/Documents/report.txt")).canonicalFilePath() } },
        { "macro:cdrompath\\missing.exe", TranslateResult::Aborted, {} },
        { "macro:cdrompath\\..\\outside.txt", TranslateResult::Aborted, {} },
        { "macro:cdrompath\\link-out.txt", TranslateResult::Aborted, {} },
        { "macro:" + fixture.Path("outside.txt"), TranslateResult::Aborted, {} },
        { "macro:/etc/passwd", TranslateResult::Aborted, {} },
        { "macro:syspath" + cd + "/setup.exe", TranslateResult::Aborted, {} },
        { "macro:favpath\\setup.exe", TranslateResult::Aborted, {} },
        { "macro:cdrompath%00\\setup.exe", TranslateResult::Aborted, {} },
        { "macro:\\\\server\\share\\setup.exe", TranslateResult::Aborted, {} },
        { "macro:setup.exe", TranslateResult::Aborted, {} },
        { "macro:", TranslateResult::Aborted, {} },
    };
    for (const auto& c : cases) {
        shell.actions.clear();
        EXPECT_EQ(DPTranslateUrl(c.url, context), c.result) << c.url.toStdString();
        EXPECT_EQ(shell.actions, c.actions) << c.url.toStdString();
    }
}

TEST_F(MacroLinks, AbsolutePathInsideTheLauncherFolderOpens)
{
    DPTranslateUrl("macro:" + Cd("setup.exe"), context);
    EXPECT_EQ(shell.actions, QStringList { "file:" + Cd("setup.exe") });
}

TEST(ExpandPathTokens, ReplacesEachTokenOnceInOrder)
{
    MacroContext context;
    context.launcherFolder = "/cd";
    context.folders.desktop = "/home/u/Desktop";
    bool emptyUsed = false;
    EXPECT_EQ(ExpandPathTokens("deskpath\\cdrompath\\cdrompath", context, &emptyUsed),
        "/home/u/Desktop\\/cd\\cdrompath");
    EXPECT_FALSE(emptyUsed);
    EXPECT_EQ(ExpandPathTokens("progfilepath\\x", context, &emptyUsed), "\\x");
    EXPECT_TRUE(emptyUsed);
}

} // namespace
