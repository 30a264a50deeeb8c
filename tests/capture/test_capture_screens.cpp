// The capture dialog's waits for the recorder on a real X server: the "Deleting Data ..." window
// is exposed and painted before the first read of the acknowledgement and stays painted on the
// screen through the wait, and the capture dialog repaints where the clock dialog was while the
// clock commands are answered. Offscreen windows are exposed the moment they are shown, so the
// test program runs itself once more with Xvfb and a window manager as its display.
#include "capture/delete_data.h"
#include "capture/set_clock.h"
#include "support/x_server_run.h"
#include "test_capture_dialog_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool OnXServer()
{
    return test_support::RunningUnderXServer();
}

// Notes the first paint of a "Deleting Data ..." window while the X server shows it, and where.
class DeletingPaints : public QObject {
public:
    std::atomic<bool> painted { false };
    QRect Geometry() const
    {
        const std::lock_guard lock(m_mutex);
        return m_geometry;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<CDeletingData*>(watched);
        if (window && event->type() == QEvent::Paint && window->windowHandle()
            && window->windowHandle()->isExposed() && !painted) {
            const std::lock_guard lock(m_mutex);
            m_geometry = window->geometry();
            painted = true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    QRect m_geometry;
};

// The share of pixels of two images of one size that are alike.
double AlikeShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    long long alike = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())
                < 48)
                ++alike;
        }
    }
    return static_cast<double>(alike) / (static_cast<double>(a.width()) * a.height());
}

QImage RootWindowImage()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("screen.png");
    test_support::Output("import", { "-window", "root", file }, QProcessEnvironment::systemEnvironment());
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

class DeletingOnScreen : public CaptureDialogBench {
protected:
    static void SetUpTestSuite()
    {
        if (OnXServer())
            CaptureDialogBench::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        if (OnXServer())
            CaptureDialogBench::TearDownTestSuite();
    }
    void SetUp() override
    {
        if (!OnXServer())
            GTEST_SKIP() << "runs on the X server that the test below starts";
        CaptureDialogBench::SetUp();
    }
    void TearDown() override
    {
        if (OnXServer())
            CaptureDialogBench::TearDown();
    }
};

TEST_F(DeletingOnScreen, WindowIsPaintedBeforeTheFirstReadAndStaysPaintedThroughTheWait)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }));
    QImage expected;
    {
        CDeletingData sample;
        ASSERT_TRUE(sample.Create());
        sample.adjustSize();
        expected = sample.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    DeletingPaints paints;
    qApp->installEventFilter(&paints);

    // The acknowledgement comes at once and waits in the port until the first read takes it.
    std::atomic<bool> ackArrived { false }, ackRead { false }, paintedAtFirstRead { false };
    QImage screen;
    std::thread watcher([&] {
        if (!recorder.WaitForCommands(protocol::CmdDeleteData, 1, 30s))
            return;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (recorder.UnreadByProgram() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        ackArrived = recorder.UnreadByProgram() > 0;
        while (recorder.UnreadByProgram() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        paintedAtFirstRead = paints.painted.load();
        ackRead = recorder.UnreadByProgram() == 0;
        std::this_thread::sleep_for(300ms); // inside the pause after the read
        screen = RootWindowImage();
    });
    CDlgChooseType capture;
    capture.EnumeratePorts();
    WhenOpen<CDelDataDlg>([](CDelDataDlg& dialog) { ClickButton(&dialog, IDOK); });
    capture.OnDeleteData();
    watcher.join();
    qApp->removeEventFilter(&paints);

    EXPECT_EQ(messages, QStringList { QStringLiteral("Device data cleared !") });
    ASSERT_TRUE(ackArrived) << "the acknowledgement was read before the test could see it in the port";
    ASSERT_TRUE(ackRead);
    EXPECT_TRUE(paintedAtFirstRead) << "the first read came before the window was exposed and painted";
    const QRect where = paints.Geometry();
    ASSERT_FALSE(screen.isNull()) << "no screenshot";
    ASSERT_EQ(where.size(), expected.size());
    EXPECT_GT(AlikeShare(screen.copy(where), expected), 0.95)
        << "the screen does not show the painted window";
}

TEST_F(DeletingOnScreen, CaptureDialogRepaintsWhereTheClockDialogWasWhileTheRecorderAnswers)
{
    recsim::Faults lateDate; // the date command is answered at its third send, 1 s later
    lateDate.silences.push_back({ protocol::CmdSetDate, -1, 0, 2 });
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), lateDate);
    CDlgChooseType capture;
    capture.EnumeratePorts();
    capture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&capture));
    QTest::qWait(300);
    const QImage expected = capture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect where = capture.geometry();

    QRect clockDialog;
    QImage screen;
    std::thread watcher([&] {
        if (recorder.WaitForCommands(protocol::CmdSetDate, 2, 30s)) {
            std::this_thread::sleep_for(200ms); // inside the wait for the second answer
            screen = RootWindowImage();
        }
    });
    WhenOpen<CDateAndTimeDlg>([&](CDateAndTimeDlg& dialog) {
        dialog.move(where.topLeft() + QPoint(20, 20)); // over the capture dialog
        QTest::qWait(300);
        clockDialog = dialog.frameGeometry();
        ClickButton(&dialog, IDOK);
    });
    capture.OnSetDateAndTime();
    watcher.join();

    EXPECT_EQ(messages, QStringList { QStringLiteral("Set Date and Time Succeed !") });
    ASSERT_TRUE(where.intersects(clockDialog)) << "the clock dialog did not cover the capture dialog";
    ASSERT_FALSE(screen.isNull()) << "no screenshot";
    EXPECT_GT(AlikeShare(screen.copy(where), expected), 0.95)
        << "the capture dialog was not repainted where the clock dialog was";
}

// Runs the tests above with Xvfb and openbox as the display.
TEST(CaptureScreens, WindowsArePaintedOnARealXServer)
{
    if (OnXServer())
        GTEST_SKIP() << "this is the run on the X server";
    for (const char* tool : { "Xvfb", "openbox", "import" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    const test_support::XServerRun run
        = test_support::RunTestsUnderXServer(QStringLiteral("DeletingOnScreen.*"), 120000);
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    const QString& output = run.output;
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests.")) << output.toStdString();
}

} // namespace
