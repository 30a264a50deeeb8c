// The workbook export as the user sees it on a real X server: the progress pop-up takes the place
// of the window that was there before within a second, and its bar keeps moving while the
// converter runs. The store is full (518,400 samples), so the run also times a full export.
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/progress.h"
#include "app/records.h"
#include "app/test_startup_support.h"
#include "files/recording_files.h"
#include "support/x_server_run.h"
#include "support_recordings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace files_test;
using Clock = std::chrono::steady_clock;

namespace {

const QRgb kPreviousColour = qRgb(255, 0, 255);

// Whether this process has a child, the converter, running.
bool ConverterRunning()
{
    const QByteArray self = QByteArray::number(static_cast<qint64>(::getpid()));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self)
            return true;
    }
    return false;
}

// Takes the pixels of one screen rectangle every few tens of milliseconds on a connection of its
// own, so that it sees the screen while the user-interface thread is busy.
class ScreenSampler {
public:
    struct Grab {
        Clock::time_point at;
        bool converting = false;
        QImage image;
    };

    explicit ScreenSampler(const QRect& area)
        : m_area(area)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ScreenSampler()
    {
        Stop();
        xcb_disconnect(m_connection);
    }
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    QImage GrabNow() const
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(m_area.x()),
                static_cast<int16_t>(m_area.y()), static_cast<uint16_t>(m_area.width()),
                static_cast<uint16_t>(m_area.height()), ~0u),
            nullptr);
        if (!reply)
            return {};
        QImage image;
        if (xcb_get_image_data_length(reply) >= m_area.width() * m_area.height() * 4)
            image = QImage(xcb_get_image_data(reply), m_area.width(), m_area.height(), m_area.width() * 4,
                QImage::Format_RGB32)
                        .copy();
        free(reply);
        return image;
    }

    void Start()
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                Grab grab { Clock::now(), ConverterRunning(), GrabNow() };
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_grabs.push_back(std::move(grab));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
    }

    std::vector<Grab> Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_grabs;
    }

private:
    QRect m_area;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::vector<Grab> m_grabs;
};

int CountPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

bool ScreenToolsPresent()
{
    for (const char* tool : { "Xvfb", "openbox", "soffice" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

class SpreadsheetExportScreen : public test_support::StartedAppSuite { };

} // namespace

TEST(SpreadsheetExportOnScreen, UnderARealXServer)
{
    if (test_support::RunningUnderXServer())
        GTEST_SKIP() << "the run under the X server itself";
    if (!ScreenToolsPresent())
        GTEST_SKIP() << "Xvfb, openbox or soffice is not installed";
    const test_support::XServerRun run
        = test_support::RunTestsUnderXServer(QStringLiteral("SpreadsheetExportScreen.*"), 280000);
    std::cout << run.output.toStdString();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test")));
}

TEST_F(SpreadsheetExportScreen, ProgressIsDrawnAtOnceAndMovesWhileTheConverterRuns)
{
    if (!test_support::RunningUnderXServer())
        GTEST_SKIP() << "runs under the X server of SpreadsheetExportOnScreen";
    ASSERT_TRUE(s_app->started);
    CMainFrame* frame = AfxGetMainWnd();
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::qWait(300);

    QRect area;
    QRgb popUpColour = 0;
    {
        CProgress probe;
        probe.CenterWindow();
        area = probe.geometry();
        popUpColour = probe.palette().color(QPalette::Window).rgb();
    }
    ASSERT_FALSE(area.isEmpty());

    // The window the user left last, the Save dialog, covered that place.
    QWidget previous(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    previous.setAutoFillBackground(true);
    QPalette palette = previous.palette();
    palette.setColor(QPalette::Window, QColor(kPreviousColour));
    previous.setPalette(palette);
    previous.setGeometry(area.adjusted(-20, -20, 20, 20));
    previous.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&previous));
    ScreenSampler sampler(area);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountPixels(sampler.GrabNow(), kPreviousColour) == area.width() * area.height(); },
        5000))
        << "the previous window never reached the screen";

    const std::vector<SampleRecord> samples = MakeRecording(5, kMaxSamples);
    std::copy(samples.begin(), samples.end(), g_Samples);
    g_nSampleCount = kMaxSamples;
    g_CurPatient = PatientRecord {};
    g_CurPatient.id = 5;
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("full.xls"));

    sampler.Start();
    previous.hide();
    const Clock::time_point started = Clock::now();
    const bool exported = SpreadsheetExport(frame->m_pProgressDlg, chosen);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    const std::vector<ScreenSampler::Grab> grabs = sampler.Stop();
    ClearRecordingStores();

    ASSERT_TRUE(exported);
    EXPECT_TRUE(QFile(chosen).size() > 0);
    std::cout << "export of " << kMaxSamples << " samples: " << elapsed.count() << " ms\n";
    RecordProperty("export_ms", static_cast<int>(elapsed.count()));

    // The pop-up is on the screen: nothing of the previous window is left, and most of the place
    // shows the pop-up's own background around its bar.
    const int half = area.width() * area.height() / 2;
    const auto drawn = std::find_if(grabs.begin(), grabs.end(), [&](const ScreenSampler::Grab& grab) {
        return grab.at >= started && !grab.image.isNull() && CountPixels(grab.image, kPreviousColour) == 0
            && CountPixels(grab.image, popUpColour) > half;
    });
    ASSERT_NE(drawn, grabs.end()) << "the pop-up never reached the screen";
    EXPECT_LT(drawn->at - started, std::chrono::seconds(1));

    std::vector<QImage> converting;
    for (const ScreenSampler::Grab& grab : grabs) {
        if (grab.converting && !grab.image.isNull())
            converting.push_back(grab.image);
    }
    ASSERT_GE(converting.size(), 10u) << "the converter was hardly seen running";
    const auto changes = std::count_if(converting.begin() + 1, converting.end(),
        [&, i = std::size_t { 0 }](const QImage& image) mutable { return image != converting[i++]; });
    EXPECT_GE(changes, 3) << "the bar stood still while the converter ran";
    EXPECT_NE(converting.front(), converting.back());
}
