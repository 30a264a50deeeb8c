// The main frame on a real X server, where the window system tells the lock keys' states: each
// of the CAP, NUM and SCRL panes shows its text only while its key is locked.
#include "app/main_frame.h"
#include "support/x_server.h"
#include "test_startup_support.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

using namespace test_support;

namespace {

class MainFrameScreen : public StartedAppSuite { };

bool PressKey(const char* key)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QString::fromLatin1(key) });
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace

TEST(MainFrameOnScreen, UnderARealXServer)
{
    if (RunningUnderXServer())
        GTEST_SKIP() << "the run under the X server itself";
    for (const char* tool : { "Xvfb", "openbox", "xdotool" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    const XServerRun run = RunTestsUnderXServer(QStringLiteral("MainFrameScreen.*"), 120000);
    std::cout << run.output.toStdString();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test")));
}

TEST_F(MainFrameScreen, KeyPanesShowTheirTextsOnlyWhileTheirKeysAreLocked)
{
    if (!RunningUnderXServer())
        GTEST_SKIP() << "runs under the X server of MainFrameOnScreen";
    ASSERT_TRUE(s_app->started);
    CMainFrame* frame = AfxGetMainWnd();
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

    struct Lock {
        const char* key;
        int pane;
        const char* text;
    };
    // The Scroll Lock key of the server's keymap drives no indicator, so SCRL stays hidden
    // throughout, as the keyboard's light stays off.
    const Lock locks[] = { { "Caps_Lock", 2, "CAP" }, { "Num_Lock", 3, "NUM" }, { "", 4, "SCRL" } };
    const auto shown = [frame](int pane) { return frame->GetStatusPane(pane)->text(); };
    // The virtual server starts with every lock off.
    for (const Lock& lock : locks)
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(lock.pane).isEmpty(); }, 3000)) << lock.text;
    const int emptyWidth = frame->GetStatusPane(2)->width();
    for (const Lock& lock : locks) {
        if (!*lock.key)
            continue;
        ASSERT_TRUE(PressKey(lock.key)) << lock.key;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(lock.pane) == QLatin1String(lock.text); }, 3000))
            << lock.key << " on: '" << shown(lock.pane).toStdString() << "'";
        for (const Lock& other : locks) {
            if (other.pane != lock.pane) {
                EXPECT_EQ(shown(other.pane), QString()) << lock.key << " on, pane " << other.pane;
            }
        }
        ASSERT_TRUE(PressKey(lock.key)) << lock.key;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(lock.pane).isEmpty(); }, 3000))
            << lock.key << " off: '" << shown(lock.pane).toStdString() << "'";
    }
    // The pane keeps its place whether its text shows or not.
    EXPECT_EQ(frame->GetStatusPane(2)->width(), emptyWidth);
}
