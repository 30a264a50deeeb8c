#include "launcher/autorunmain.h"
#include "launcher/message_box.h"
#include "support_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FakeBrowser : public LauncherBrowser {
public:
    explicit FakeBrowser(QWidget* parent)
        : widget_(new QWidget(parent))
    {
    }
    ~FakeBrowser() override { delete widget_; }

    QWidget* Widget() override { return widget_; }
    void Navigate(const QUrl& url) override { navigations << url; }
    void LoadHtml(const QByteArray& html) override { documents << html; }
    void SetScrollBarsShown(bool shown) override { scrollBars = shown; }

    QList<QUrl> navigations;
    QList<QByteArray> documents;
    bool scrollBars = true;

private:
    QWidget* widget_;
};

class AutorunWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetApplicationTitle(kStartApplicationTitle);
        fixture.WriteFile("cd/html/index.htm", "<html></html>");
        fixture.WriteFile("cd/setup.exe");
        fixture.WriteFile("outside.txt");
    }

    std::unique_ptr<TFormAutorun> Start(const QByteArray* inf)
    {
        if (inf)
            fixture.WriteFile("cd/autorun.inf", *inf);
        LauncherEnvironment environment;
        environment.launcherFolder = fixture.LauncherFolder();
        environment.shell = &shell;
        environment.createBrowser = [this](QWidget* parent) {
            auto fake = std::make_unique<FakeBrowser>(parent);
            browser = fake.get();
            return fake;
        };
        environment.terminateApplication = [this] { ++terminations; };
        environment.programFileName = "autorun-window-test";
        environment.systemTrayAvailable = [this] { return trayAvailable; };
        return std::make_unique<TFormAutorun>(environment);
    }
    std::unique_ptr<TFormAutorun> Start(const QByteArray& inf) { return Start(&inf); }

    QString Cd(const QString& relative) const
    {
        return QFileInfo(fixture.Path("cd/" + relative)).canonicalFilePath();
    }

    bool WaitForErrorPage() const
    {
        return QTest::qWaitFor([this] { return !browser->documents.isEmpty(); }, 5000);
    }

    LauncherFixture fixture;
    RecordingShell shell;
    FakeBrowser* browser = nullptr;
    int terminations = 0;
    bool trayAvailable = true;
    MessageBoxRecorder recorder;
    std::vector<RecordedBox>& boxes = recorder.boxes;
};

TEST_F(AutorunWindow, MissingSettingsFileReportsAndShowsTheErrorPageLater)
{
    QElapsedTimer clock;
    clock.start();
    auto form = Start(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Lorvane");
    EXPECT_EQ(boxes[0].text, "Unable to load autorun.inf.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(form->windowTitle().isEmpty());
    EXPECT_EQ(form->size(), QSize(355, 376));
    form->ShowAsCreated();
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->documents.isEmpty());
    ASSERT_TRUE(WaitForErrorPage());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(browser->documents, QList<QByteArray> { TFormAutorun::ErrorPageHtml() });
    EXPECT_TRUE(browser->navigations.isEmpty());
    EXPECT_EQ(terminations, 0);
}

TEST_F(AutorunWindow, ErrorPageTextAndItsCloseLink)
{
    const QByteArray html = TFormAutorun::ErrorPageHtml();
    EXPECT_TRUE(html.startsWith("<html><body bgcolor=\"white\" text=\"#999999\" link=\"#006699\""));
    EXPECT_TRUE(html.contains("<b>Error Loading Page Content...</b></font>\r\n<p align=\"center\">"
                              "<a href=\"macro:close\">Close</a></td></tr></table></body></html>\r\n"));
    EXPECT_EQ(html.count("\r\n"), 3);

    auto form = Start("title=T\n");
    form->ShowAsCreated();
    ASSERT_TRUE(WaitForErrorPage());
    EXPECT_EQ(browser->onTranslateUrl("macro:close"), TranslateResult::Aborted);
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AutorunWindow, BridgeOpensItsFileOnceAndEnds)
{
    const struct {
        QByteArray value;
        QStringList actions;
    } cases[] = {
        { "macro:cdrompath\\setup.exe", { "file:" + Cd("setup.exe") } },
        { " \\setup.exe\t", { "file:" + Cd("setup.exe") } },
        { "setup.exe", { "file:" + Cd("setup.exe") } },
        { "macro:cdrompath", {} },
        { "..\\outside.txt", {} },
        { "missing.exe", {} },
    };
    for (const auto& c : cases) {
        shell.actions.clear();
        terminations = 0;
        auto form = Start("title=T\nbridge=" + c.value + "\nhtml=.\\html\\index.htm\n");
        EXPECT_EQ(shell.actions, c.actions) << c.value.constData();
        EXPECT_EQ(terminations, 1) << c.value.constData();
        EXPECT_TRUE(form->TerminatesAfterCreate());
        EXPECT_TRUE(form->windowTitle().isEmpty());
        EXPECT_TRUE(browser->navigations.isEmpty());
        EXPECT_FALSE(form->ErrorTimer()->isActive());
    }
}

TEST_F(AutorunWindow, BlankTitleNamesCaptionTrayAndApplication)
{
    auto form = Start("title=  \t\nhtml=.\\html\\index.htm\n");
    EXPECT_EQ(form->windowTitle(), "Lorvane 2");
    EXPECT_EQ(ApplicationTitle(), "Lorvane 2");
    EXPECT_EQ(form->TrayIcon()->toolTip(), "Lorvane 2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AutorunWindow, PageIsOpenedOnlyInsideTheLauncherFolder)
{
    const struct {
        QByteArray html;
        bool opened;
    } cases[] = {
        { ".\\html\\index.htm", true },
        { "D:\\cd\\html\\index.htm", true },
        { "html\\index.htm", false },
        { "index.htm", false },
        { ".\\html\\missing.htm", false },
        { "x\\..\\outside.txt", false },
    };
    for (const auto& c : cases) {
        auto form = Start("html=" + c.html + "\n");
        EXPECT_EQ(browser->navigations.size(), c.opened ? 1 : 0) << c.html.constData();
        if (c.opened) {
            EXPECT_EQ(browser->navigations.value(0), QUrl::fromLocalFile(Cd("html/index.htm")));
        }
        EXPECT_EQ(form->ErrorTimer()->isActive(), !c.opened) << c.html.constData();
    }
}

TEST_F(AutorunWindow, KeysShapeTheWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    const struct {
        QByteArray inf;
        QSize size;
        std::optional<QPoint> position;
        Qt::WindowFlags flagsOn, flagsOff;
    } cases[] = {
        { "width=640\nheight=480", { 640, 480 }, {}, {}, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint },
        { "width=640\nheight=tall", { 640, 376 }, {}, {}, {} },
        { "width=wide\nheight=480", { 355, 376 }, {}, {}, {} },
        { "width=400\nheight=300\nleft=20\ntop=30", { 400, 300 }, QPoint(20, 30), {}, {} },
        { "width=400\nheight=300\ntop=30", { 400, 300 }, {}, {}, {} },
        { "width=400\nheight=300\ncenter=true\nleft=20\ntop=30", { 400, 300 },
            QPoint(screen.x() + (screen.width() - 400) / 2, screen.y() + (screen.height() - 300) / 2), {},
            {} },
        { "border=1\nwidth=300\nheight=200", { 300, 200 }, {}, Qt::WindowMinimizeButtonHint,
            Qt::WindowMaximizeButtonHint },
        { "border=2\nstaytop=true", { 355, 376 }, {}, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint,
            {} },
        { "border=3\ncenter=true\ntop=10\nleft=10\nwidth=300\nheight=200", screen.size(), screen.topLeft(),
            Qt::FramelessWindowHint, {} },
        // Never larger than the desktop, never at a place the window system cannot hold.
        { "width=2147483647\nheight=$7FFFFFFF\nleft=-2147483648\ntop=2147483647", desktop,
            QPoint(-32768, 32767), {}, {} },
    };
    for (const auto& c : cases) {
        auto form = Start(c.inf);
        form->ShowAsCreated();
        EXPECT_EQ(form->size(), c.size) << c.inf.constData();
        if (c.position) {
            EXPECT_EQ(form->pos(), *c.position) << c.inf.constData();
        }
        EXPECT_EQ(form->windowFlags() & c.flagsOn, c.flagsOn) << c.inf.constData();
        EXPECT_EQ(form->windowFlags() & c.flagsOff, Qt::WindowFlags()) << c.inf.constData();
    }
}

TEST_F(AutorunWindow, SingleBorderIsFixedAndWinmaxOnlyWithSizeableBorder)
{
    auto fixed = Start("border=1\nwinmax=true\nwidth=300\nheight=200");
    fixed->ShowAsCreated();
    EXPECT_EQ(fixed->minimumSize(), QSize(300, 200));
    EXPECT_EQ(fixed->maximumSize(), QSize(300, 200));
    EXPECT_FALSE(fixed->isMaximized());
    fixed.reset();

    auto maximised = Start("border=0\nwinmax=true");
    maximised->ShowAsCreated();
    EXPECT_TRUE(maximised->isMaximized());
}

TEST_F(AutorunWindow, ScrollBarsOnlyForExactTrue)
{
    const auto capitalised = Start("winscroll=True");
    EXPECT_FALSE(browser->scrollBars);
    const auto exact = Start("winscroll=true");
    EXPECT_TRUE(browser->scrollBars);
}

TEST_F(AutorunWindow, TaskKeyControlsTrayAndTaskbarButton)
{
    const struct {
        QByteArray inf;
        bool trayArea, tray, noButton, buttonHidden;
    } cases[] = {
        { "task=0", true, false, false, false },
        { "task=1", true, true, false, true },
        { "task=1", false, true, false, false }, // no notification area: the button stays
        { "task=2", true, false, true, true },
        { "task=2", false, false, true, true },
        { "task=3", true, false, false, false },
    };
    for (const auto& c : cases) {
        trayAvailable = c.trayArea;
        auto form = Start(c.inf);
        form->ShowAsCreated();
        const std::string label = c.inf.toStdString() + (c.trayArea ? ", tray area" : ", no tray area");
        EXPECT_EQ(form->TrayIcon()->isVisible(), c.tray) << label;
        EXPECT_EQ(form->HasNoTaskbarButton(), c.noButton) << label;
        EXPECT_EQ(form->TaskbarButtonHidden(), c.buttonHidden) << label;
        EXPECT_EQ(form->windowType(), Qt::Window) << label; // keeps its frame and its buttons
        EXPECT_TRUE(form->isVisible()) << label;
    }
}

TEST_F(AutorunWindow, TrayClickAndMenuHideShowAndClose)
{
    auto form = Start("task=1\ntitle=T\n");
    form->ShowAsCreated();
    QStringList texts;
    for (QAction* action : form->TrayMenu()->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList { "Minimize", "Show", "-", "Close" }));
    // The menu as the tray shows it; no tray is needed to draw it.
    const QImage menu = form->TrayMenu()->grab().toImage();
    ASSERT_FALSE(menu.isNull());
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/launcher-screens");
    menu.save(QCoreApplication::applicationDirPath() + "/launcher-screens/tray-menu.png");
    EXPECT_GT(menu.height(), 3 * QFontMetrics(form->TrayMenu()->font()).height());

    form->TrayClick();
    EXPECT_FALSE(form->isVisible());
    form->TrayClick();
    EXPECT_TRUE(form->isVisible());
    form->TrayMenu()->actions()[0]->trigger();
    EXPECT_FALSE(form->isVisible());
    form->TrayMenu()->actions()[1]->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(terminations, 0);
    form->TrayMenu()->actions()[3]->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(terminations, 1);
}

TEST_F(AutorunWindow, MacroNavigationsNeverStartTheErrorPage)
{
    auto form = Start("html=.\\html\\index.htm\n");
    form->ShowAsCreated();
    EXPECT_EQ(browser->onTranslateUrl("macro:cdrompath\\missing.exe"), TranslateResult::Aborted);
    EXPECT_EQ(browser->onTranslateUrl("macro:cdrompath\\setup.exe"), TranslateResult::Aborted);
    EXPECT_EQ(browser->onTranslateUrl("file:///elsewhere.htm"), TranslateResult::NotTranslated);
    EXPECT_EQ(shell.actions, QStringList { "file:" + Cd("setup.exe") });
    EXPECT_FALSE(form->ErrorTimer()->isActive());

    browser->onNavigateError();
    ASSERT_TRUE(WaitForErrorPage());
    EXPECT_EQ(browser->documents.size(), 1);
}

TEST_F(AutorunWindow, ErrorTimerIsNotStartedAgainWhileItRuns)
{
    auto form = Start("html=.\\html\\index.htm\n");
    form->ShowAsCreated();
    browser->onNavigateError();
    QTest::qWait(300);
    browser->onNavigateError();
    EXPECT_LT(form->ErrorTimer()->remainingTime(), 900);
    ASSERT_TRUE(WaitForErrorPage());
    EXPECT_EQ(browser->documents.size(), 1);

    // A failure after the error page (a link of that page) brings it once more.
    browser->onNavigateError();
    EXPECT_TRUE(QTest::qWaitFor([this] { return browser->documents.size() == 2; }, 5000));
}

TEST_F(AutorunWindow, IconComesOnlyFromAnAutorunIcoThatLoads)
{
    const QString shipped = qEnvironmentVariable("TANDREL_SOURCE_DIR") + "/launcher/pages/autorun.ico";
    fixture.MakeFolder("cd/icons");
    ASSERT_TRUE(QFile::copy(shipped, fixture.Path("cd/icons/autorun.ico")));
    ASSERT_TRUE(QFile::copy(shipped, fixture.Path("cd/Autorun.ico")));
    fixture.WriteFile("cd/autorun.ico", "not an icon");
    const QIcon original = QApplication::windowIcon();
    const struct {
        QByteArray value;
        bool loaded;
    } cases[] = {
        { "icons\\autorun.ico", true },
        { " icons\\autorun.ico\t", true },
        { "Autorun.ico", false },
        { "autorun.ico", false },
        { "missing\\autorun.ico", false },
    };
    for (const auto& c : cases) {
        QApplication::setWindowIcon(original);
        auto form = Start("icon=" + c.value + "\n");
        EXPECT_EQ(QApplication::windowIcon().cacheKey() != original.cacheKey(), c.loaded)
            << c.value.constData();
    }
    QApplication::setWindowIcon(original);
}

} // namespace
