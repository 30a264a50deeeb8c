// The main frame on a real X server, where the window system tells the lock keys' states: each
// of the CAP, NUM and SCRL panes shows its text only while its key is locked; and the window's
// name is the frame's title.
#include "app/document.h"
#include "app/main_frame.h"
#include "support/x_server_run.h"
#include "test_startup_support.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

using namespace test_support;

namespace {

// The started frame, maximised and exposed on the X server; the tests run only there.
class MainFrameScreen : public StartedAppSuite {
protected:
    void SetUp() override
    {
        if (!RunningUnderXServer())
            GTEST_SKIP() << "runs under the X server of MainFrameOnScreen";
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }

    CMainFrame* frame = nullptr;
};

QString XTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QStringLiteral("(xdotool failed)");
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool PressKey(const char* key)
{
    return XTool({ QStringLiteral("key"), QString::fromLatin1(key) }).isEmpty();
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
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests")));
}

TEST_F(MainFrameScreen, KeyPanesShowTheirTextsOnlyWhileTheirKeysAreLocked)
{

    struct Lock {
        const char* key;
        int pane;
        const char* text;
    };
    // The Scroll Lock key of the server's keymap drives no indicator, so SCRL stays hidden
    // throughout, as the keyboard's light stays off.
    const Lock locks[] = { { "Caps_Lock", 2, "CAP" }, { "Num_Lock", 3, "NUM" }, { "", 4, "SCRL" } };
    const auto shown = [this](int pane) { return frame->GetStatusPane(pane)->text(); };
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

TEST_F(MainFrameScreen, WindowNameFollowsTheShownDocument)
{
    const QString window = QString::number(frame->winId());
    const auto name = [&] { return XTool({ QStringLiteral("getwindowname"), window }); };
    EXPECT_EQ(name(), QStringLiteral("Tandrel"));
    frame->m_bNoData = 0;
    frame->OnModeTrend();
    ASSERT_NE(frame->GetActiveDocument(), nullptr);
    frame->GetActiveDocument()->SetTitle(QStringLiteral("Night of 21 July"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return name() == QStringLiteral("Tandrel - [Night of 21 July]"); }, 3000))
        << name().toStdString();
    frame->OnCloseData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return name() == QStringLiteral("Tandrel"); }, 3000))
        << name().toStdString();
}
