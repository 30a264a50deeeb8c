// The real launcher under a virtual X server with a window manager: what it shows, where its
// window goes, and how its copies meet. Every start of the launcher starts a browser engine, so
// the starts here are few and shared between checks.
#include "support/x_server.h"
#include "support_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kStartTimeoutMs = 30000;

using test_support::Output;
using test_support::XServer;

// A notification area as programs see one: the owner of the display's tray selection. It takes
// no icons in; a program only needs to find it.
class TrayOwner {
public:
    explicit TrayOwner(const QProcessEnvironment& environment)
        : connection_(xcb_connect(environment.value("DISPLAY").toLocal8Bit().constData(), nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
            &std::free);
        if (atom)
            xcb_set_selection_owner(connection_, window_, atom->atom, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    ~TrayOwner() { xcb_disconnect(connection_); }
    TrayOwner(const TrayOwner&) = delete;
    TrayOwner& operator=(const TrayOwner&) = delete;

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

struct Geometry {
    QPoint position;
    QSize size;
};

// A launcher folder of our own: a copy of the program under a chosen file name, the shipped
// icon and an autorun.inf and page written by the test.
class LauncherCopy {
public:
    LauncherCopy(const QString& fileName, const QByteArray& inf, const QByteArray& page)
    {
        const QString built = qEnvironmentVariable("TANDREL_LAUNCHER_DIR");
        program_ = dir_.filePath(fileName);
        QFile::copy(built + "/autorun", program_);
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir_.path()).mkpath("html");
        Write("autorun.inf", inf);
        Write("html/index.htm", page);
        Write("html/readme.txt", "read me");
    }

    QString Program() const { return program_; }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }

    void Write(const QString& relative, const QByteArray& content)
    {
        QFile file(dir_.filePath(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

private:
    QTemporaryDir dir_;
    QString program_;
};

class AutorunScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        server_ = new XServer;
        if (!server_->Start()) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NE(server_, nullptr) << "the X server did not start";
        ASSERT_TRUE(QFile::exists(qEnvironmentVariable("TANDREL_LAUNCHER_DIR") + "/autorun"))
            << "build the autorun target first";
        // The desktop's opener is a script that writes down what it was asked to open.
        QFile opener(bin_.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(bin_.filePath("opened.log")) + "'\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_ = server_->Environment();
        environment_.insert("PATH", bin_.path() + ":" + environment_.value("PATH"));
        // In sanitizer builds the web engine's own libraries free with a mismatched size and
        // leave allocations at exit; the launcher's code is checked by the in-process tests.
        const QString asan = environment_.value("ASAN_OPTIONS");
        environment_.insert(
            "ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "new_delete_type_mismatch=0:detect_leaks=0");
        QDir().mkpath(ScreensFolder());
    }

    void TearDown() override
    {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    static QString ScreensFolder() { return QCoreApplication::applicationDirPath() + "/launcher-screens"; }

    QProcess* Launch(const LauncherCopy& copy)
    {
        processes_.push_back(std::make_unique<QProcess>());
        QProcess* process = processes_.back().get();
        process->setProcessEnvironment(environment_);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(copy.Program(), {});
        return process;
    }

    // The visible window of a running launcher.
    QString WaitForWindow(QProcess* process) const
    {
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                window = server_
                             ->Tool({ "search", "--onlyvisible", "--pid",
                                 QString::number(process->processId()) })
                             .section('\n', 0, 0);
                return !window.isEmpty() || process->state() == QProcess::NotRunning;
            },
            kStartTimeoutMs);
        return window;
    }

    // The client area of a window, in screen coordinates.
    Geometry WindowGeometry(const QString& window) const
    {
        const QString text = Output("xwininfo", { "-id", window }, environment_);
        Geometry g;
        for (const QString& raw : text.split('\n')) {
            const QString line = raw.trimmed();
            const int value = line.section(':', 1).trimmed().toInt();
            if (line.startsWith("Absolute upper-left X:"))
                g.position.setX(value);
            else if (line.startsWith("Absolute upper-left Y:"))
                g.position.setY(value);
            else if (line.startsWith("Width:"))
                g.size.setWidth(value);
            else if (line.startsWith("Height:"))
                g.size.setHeight(value);
        }
        return g;
    }

    // A property of a window as xprop shows it: the text after "=", empty when it is not set.
    QString Property(const QString& window, const QString& name) const
    {
        const QString line = Output("xprop", { "-id", window, name }, environment_).trimmed();
        return line.contains('=') ? line.section('=', 1).trimmed() : QString();
    }

    // The window with the frame the window manager put around it, in screen coordinates.
    Geometry OuterGeometry(const QString& window) const
    {
        const QStringList sides = Property(window, "_NET_FRAME_EXTENTS").split(',');
        Geometry g = WindowGeometry(window);
        if (sides.size() != 4)
            return g;
        const int left = sides[0].toInt(), right = sides[1].toInt(), top = sides[2].toInt(),
                  bottom = sides[3].toInt();
        g.position -= QPoint(left, top);
        g.size += QSize(left + right, top + bottom);
        return g;
    }

    // Waits until the window manager reports the window in a state ("Normal", "Iconic").
    bool WaitForWindowState(const QString& window, const QString& state) const
    {
        return QTest::qWaitFor(
            [&] {
                return Output("xprop", { "-id", window, "WM_STATE" }, environment_).contains(state);
            },
            10000);
    }

    // How far the middle of the window with its frame is from the middle of the screen.
    QPoint OffCentre(const QString& window) const
    {
        const Geometry outer = OuterGeometry(window);
        return (outer.position * 2 + QPoint(outer.size.width(), outer.size.height()) - QPoint(1024, 768)) / 2;
    }

    // Answers the message box a launcher shows with its OK button, as a user would, and waits
    // until it has gone.
    bool AnswerMessageBox(QProcess* process, const QString& caption) const
    {
        const auto box = [&] {
            return server_
                ->Tool({ "search", "--onlyvisible", "--pid", QString::number(process->processId()), "--name",
                    "^" + caption + "$" })
                .section('\n', 0, 0);
        };
        QString shown;
        (void)QTest::qWaitFor(
            [&] {
                shown = box();
                return !shown.isEmpty() || process->state() == QProcess::NotRunning;
            },
            kStartTimeoutMs);
        if (shown.isEmpty()) {
            ADD_FAILURE() << "no message box " << caption.toStdString();
            return false;
        }
        // A key that comes before the box is ready to take it is lost: pressed again until it goes.
        for (int attempt = 0; attempt < 10; ++attempt) {
            server_->Tool({ "windowactivate", "--sync", shown, "key", "Return" });
            if (QTest::qWaitFor([&] { return box().isEmpty(); }, 2000))
                return true;
        }
        ADD_FAILURE() << "the message box " << caption.toStdString() << " stayed";
        return false;
    }

    // Waits until the screen shows colour somewhere, and gives that screen and the centre of the
    // pixels of that colour.
    std::optional<QPoint> WaitForColour(QRgb colour, QImage* screen = nullptr) const
    {
        std::optional<QPoint> centre;
        (void)QTest::qWaitFor(
            [&] {
                const QImage image = server_->Screenshot();
                qint64 sx = 0, sy = 0, n = 0;
                for (int y = 0; y < image.height(); y += 2) {
                    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    for (int x = 0; x < image.width(); x += 2) {
                        if ((line[x] & 0xffffff) == (colour & 0xffffff)) {
                            sx += x;
                            sy += y;
                            ++n;
                        }
                    }
                }
                if (n == 0)
                    return false;
                centre = QPoint(int(sx / n), int(sy / n));
                if (screen)
                    *screen = image;
                return true;
            },
            kStartTimeoutMs);
        return centre;
    }

    void Click(const QPoint& at) const
    {
        server_->Tool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" });
    }

    QStringList Opened() const
    {
        QFile log(bin_.filePath("opened.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static XServer* server_;
    QTemporaryDir bin_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

XServer* AutorunScreens::server_ = nullptr;

const QByteArray kLinkPage
    = "<html><head><title>Page title</title></head><body style=\"margin:0;background:#ffffff\">"
      "<a href=\"macro:cdrompath\\html\\readme.txt\" style=\"position:absolute;left:20px;"
      "top:20px;width:200px;height:60px;background:#00c000\"></a>"
      "<a href=\"macro:cdrompath\\html\\missing.txt\" style=\"position:absolute;left:20px;"
      "top:100px;width:200px;height:60px;background:#0000c0\"></a>"
      "<a href=\"macro:close\" style=\"position:absolute;left:20px;top:180px;width:200px;"
      "height:60px;background:#c00000\"></a>"
      "<a href=\"missing.htm\" style=\"position:absolute;left:240px;top:20px;width:120px;"
      "height:60px;background:#c0c000\"></a></body></html>";

TEST_F(AutorunScreens, StartPageLinksOpenFilesAndClose)
{
    const LauncherCopy copy("autorun",
        "[autorun]\r\ntitle=Lorvane - Autorun\r\nhtml=.\\html\\index.htm\r\n"
        "width=400\r\nheight=300\r\ncenter=true\r\nborder=1\r\n",
        kLinkPage);
    QProcess* launcher = Launch(copy);
    const QString window = WaitForWindow(launcher);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(server_->Tool({ "getwindowname", window }), "Lorvane - Autorun");
    EXPECT_EQ(WindowGeometry(window).size, QSize(400, 300));
    // The window with its frame is centred on the 1024 x 768 screen, once the frame is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OffCentre(window).manhattanLength() <= 1; }, 5000))
        << "off centre by " << OffCentre(window).x() << ", " << OffCentre(window).y();
    EXPECT_GT(OuterGeometry(window).size.height(), 300) << "no frame";
    // The taskbar button stays.
    EXPECT_FALSE(Property(window, "_NET_WM_STATE").contains("SKIP"));
    const Geometry geometry = WindowGeometry(window);

    QImage screen;
    const std::optional<QPoint> readme = WaitForColour(qRgb(0, 0xc0, 0), &screen);
    ASSERT_TRUE(readme);
    screen.save(ScreensFolder() + "/start-page.png");
    // The browser sits 2 pixels inside the client area, behind the panel's bevel.
    const QPoint expected = geometry.position + QPoint(2 + 20 + 100, 2 + 20 + 30);
    EXPECT_NEAR(readme->x(), expected.x(), 2);
    EXPECT_NEAR(readme->y(), expected.y(), 2);

    // The page's title leaves the caption alone, and a right click brings no menu.
    EXPECT_EQ(server_->Tool({ "getwindowname", window }), "Lorvane - Autorun");
    server_->Tool(
        { "mousemove", QString::number(readme->x()), QString::number(readme->y() + 120), "click", "3" });
    QTest::qWait(700);
    EXPECT_EQ(server_->Tool({ "search", "--onlyvisible", "--pid", QString::number(launcher->processId()) }),
        window);
    server_->Tool({ "key", "Escape" });

    Click(*readme);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened().isEmpty(); }, 10000));
    EXPECT_EQ(
        Opened(), QStringList { "file://" + QFileInfo(copy.Path("html/readme.txt")).canonicalFilePath() });

    // A link to a missing file does nothing and brings no error page: the page stays.
    Click(*WaitForColour(qRgb(0, 0, 0xc0)));
    QTest::qWait(2000);
    EXPECT_TRUE(WaitForColour(qRgb(0, 0xc0, 0)));
    EXPECT_EQ(Opened().size(), 1);
    EXPECT_EQ(launcher->state(), QProcess::Running);

    // An ordinary link to a page that is not there brings the error page, whose link closes.
    Click(*WaitForColour(qRgb(0xc0, 0xc0, 0)));
    const std::optional<QPoint> close = WaitForColour(qRgb(0x00, 0x66, 0x99));
    ASSERT_TRUE(close);
    Click(*close);
    ASSERT_TRUE(launcher->waitForFinished(15000));
    EXPECT_EQ(launcher->exitCode(), 0);
}

TEST_F(AutorunScreens, EveryFrameAndScriptNavigationIsTranslated)
{
    const QByteArray page
        = "<html><body style=\"background:#ffffff\">"
          "<iframe src=\"macro:cdrompath\\html\\readme.txt\"></iframe><script>"
          "var urls = ['macro:cdrompath\\\\a+b.txt', 'macro:cdrompath%5Ca%2Bb.txt', ' macro: close '];"
          "var i = 0;"
          "function next() { location.href = urls[i++]; if (i < urls.length) setTimeout(next, 400); }"
          "setTimeout(next, 800);"
          "</script></body></html>";
    LauncherCopy copy("autorun", "title=Scripted\nhtml=.\\html\\index.htm\n", page);
    copy.Write("a b.txt", "blank");
    copy.Write("a+b.txt", "plus");
    QProcess* launcher = Launch(copy);
    ASSERT_TRUE(launcher->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(launcher->exitCode(), 0);
    const QString folder = "file://" + QFileInfo(copy.Path("")).canonicalFilePath();
    QStringList opened = Opened();
    opened.sort();
    EXPECT_EQ(
        opened, (QStringList { folder + "/a%20b.txt", folder + "/a+b.txt", folder + "/html/readme.txt" }));
}

TEST_F(AutorunScreens, ErrorPageAndItsCloseLink)
{
    const TrayOwner tray(environment_);
    const LauncherCopy copy("autorun",
        "[autorun]\r\ntitle=Error\r\nhtml=index.htm\r\nwidth=500\r\nheight=300\r\ntask=1\r\ncenter=true\r\n",
        kLinkPage);
    QProcess* launcher = Launch(copy);
    const QString window = WaitForWindow(launcher);
    ASSERT_FALSE(window.isEmpty());
    QImage screen;
    const std::optional<QPoint> text = WaitForColour(qRgb(0x99, 0x99, 0x99), &screen);
    ASSERT_TRUE(text);
    // The tray icon stands in for the taskbar button, and the window stays centred, also once the
    // browser has drawn (the toolkit makes the window anew then).
    const QString drawn
        = server_->Tool({ "search", "--onlyvisible", "--pid", QString::number(launcher->processId()) })
              .section('\n', 0, 0);
    EXPECT_TRUE(Property(drawn, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return OffCentre(drawn).manhattanLength() <= 1; }, 5000))
        << "off centre by " << OffCentre(drawn).x() << ", " << OffCentre(drawn).y();
    screen.save(ScreensFolder() + "/error-page.png");
    const std::optional<QPoint> close = WaitForColour(qRgb(0x00, 0x66, 0x99));
    ASSERT_TRUE(close);
    EXPECT_GT(close->y(), text->y()); // "Close" under the message
    EXPECT_NEAR(close->x(), text->x(), 20);
    Click(*close);
    ASSERT_TRUE(launcher->waitForFinished(15000));
    EXPECT_EQ(launcher->exitCode(), 0);
}

TEST_F(AutorunScreens, BorderlessAndFullScreenWindows)
{
    const QByteArray page = "<html><body style=\"margin:0;background:#3366cc\"></body></html>";
    const LauncherCopy borderless("autorun",
        "title=Plain\nhtml=.\\html\\index.htm\nborder=2\nleft=100\ntop=50\nwidth=300\nheight=200\ntask=2\n",
        page);
    QProcess* plain = Launch(borderless);
    const QString window = WaitForWindow(plain);
    ASSERT_FALSE(window.isEmpty());
    // No taskbar button: the panel's task list and the pager leave the window out.
    const QString state = Property(window, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
    const Geometry geometry = WindowGeometry(window);
    EXPECT_EQ(geometry.position, QPoint(100, 50));
    EXPECT_EQ(geometry.size, QSize(300, 200));
    QImage screen;
    ASSERT_TRUE(WaitForColour(qRgb(0x33, 0x66, 0xcc), &screen));
    screen.save(ScreensFolder() + "/borderless.png");
    EXPECT_EQ(screen.pixel(250, 150) & 0xffffff, 0x3366ccu);
    EXPECT_NE(screen.pixel(98, 48) & 0xffffff, 0x3366ccu);
    plain->kill();
    plain->waitForFinished();

    const LauncherCopy full("autorun",
        "title=Full\nhtml=.\\html\\index.htm\nborder=3\ncenter=true\nleft=100\ntop=50\ntask=1\n", page);
    QProcess* fullScreen = Launch(full);
    const QString fullWindow = WaitForWindow(fullScreen);
    ASSERT_FALSE(fullWindow.isEmpty());
    // A tray icon with no notification area to show it: the taskbar button stays.
    EXPECT_FALSE(Property(fullWindow, "_NET_WM_STATE").contains("SKIP"));
    const Geometry fullGeometry = WindowGeometry(fullWindow);
    EXPECT_EQ(fullGeometry.position, QPoint(0, 0));
    EXPECT_EQ(fullGeometry.size, QSize(1024, 768));
    QImage fullScreenShot;
    ASSERT_TRUE(WaitForColour(qRgb(0x33, 0x66, 0xcc), &fullScreenShot));
    fullScreenShot.save(ScreensFolder() + "/full-screen.png");
    // The page fills the screen inside the panel's 2-pixel bevel.
    EXPECT_EQ(fullScreenShot.pixel(2, 2) & 0xffffff, 0x3366ccu);
    EXPECT_EQ(fullScreenShot.pixel(1021, 765) & 0xffffff, 0x3366ccu);
}

TEST_F(AutorunScreens, OneRunningCopyPerProgramFileName)
{
    const QByteArray inf = "title=Lorvane - Autorun\nhtml=.\\html\\index.htm\nwidth=300\nheight=200\n";
    const QByteArray page = "<html><body style=\"background:#ffffff\"></body></html>";
    const LauncherCopy first("autorun", inf, page);
    const LauncherCopy elsewhere("autorun", inf, page);
    const LauncherCopy renamed("autorun-renamed", inf, page);

    // Five copies started at once leave one.
    std::vector<QProcess*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Launch(first));
    (void)QTest::qWaitFor(
        [&] {
            return std::count_if(five.begin(), five.end(), [](QProcess* p) {
                return p->state() == QProcess::NotRunning;
            }) >= 4;
        },
        60000);
    QTest::qWait(2000);
    std::vector<QProcess*> running;
    for (QProcess* p : five) {
        if (p->state() != QProcess::NotRunning)
            running.push_back(p);
        else
            EXPECT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0);
    }
    ASSERT_EQ(running.size(), 1u);

    // A copy killed outright does not keep the next one from starting.
    running[0]->kill();
    running[0]->waitForFinished();
    QProcess* survivor = Launch(first);
    const QString window = WaitForWindow(survivor);
    ASSERT_FALSE(window.isEmpty());
    QTest::qWait(1500);
    EXPECT_EQ(survivor->state(), QProcess::Running);

    // A second copy of the same file name from another folder ends and raises the first.
    server_->Tool({ "windowminimize", "--sync", window });
    EXPECT_TRUE(WaitForWindowState(window, "Iconic"));
    QProcess* second = Launch(elsewhere);
    ASSERT_TRUE(second->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitForWindowState(window, "Normal"));

    // A copy under another file name runs beside it.
    QProcess* other = Launch(renamed);
    EXPECT_FALSE(WaitForWindow(other).isEmpty());
    QTest::qWait(1500);
    EXPECT_EQ(other->state(), QProcess::Running);
    EXPECT_EQ(survivor->state(), QProcess::Running);
}

// Without a readable autorun.inf nothing is applied: the caption stays empty on the desktop too,
// and the application title is still the one a later copy looks for.
TEST_F(AutorunScreens, UnreadableSettingsFileLeavesNoCaptionAndTheFirstCopyIsRaised)
{
    const QByteArray page = "<html><body></body></html>";
    LauncherCopy first("autorun", "", page);
    LauncherCopy second("autorun", "", page);
    QFile::remove(first.Path("autorun.inf"));
    QFile::remove(second.Path("autorun.inf"));

    QProcess* launcher = Launch(first);
    ASSERT_TRUE(AnswerMessageBox(launcher, "Lorvane"));
    const QString window = WaitForWindow(launcher);
    ASSERT_FALSE(window.isEmpty());
    QTest::qWait(1000);
    EXPECT_EQ(Property(window, "_NET_WM_NAME"), "");
    EXPECT_EQ(Property(window, "WM_NAME"), "");
    EXPECT_FALSE(Output("xprop", { "-id", window, "_NET_WM_NAME" }, environment_).contains("not found"));

    // The later copy also reports its unreadable file, then ends and raises the first.
    server_->Tool({ "windowminimize", "--sync", window });
    EXPECT_TRUE(WaitForWindowState(window, "Iconic"));
    QProcess* later = Launch(second);
    ASSERT_TRUE(AnswerMessageBox(later, "Lorvane"));
    ASSERT_TRUE(later->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(WaitForWindowState(window, "Normal"));
}

} // namespace
