#include "launcher/autorunmain.h"

#include "launcher/OneInstance.h"
#include "launcher/autorun_inf.h"
#include "launcher/message_box.h"
#include "launcher/text_routines.h"
#include "launcher/window_system.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int kDesignedClientWidth = 355;
constexpr int kDesignedClientHeight = 376;
constexpr int kErrorPageDelayMs = 1000;
// Window positions the window system can hold (X11 coordinates are 16-bit).
constexpr qint32 kMinWindowCoordinate = -32768;
constexpr qint32 kMaxWindowCoordinate = 32767;

QIcon LauncherIcon()
{
    return QIcon(":/autorun/autorun.png");
}

// A file the path names, confined to the launcher folder; empty when there is none.
QString FileInLauncherFolder(const QByteArray& windowsPath, const QByteArray& launcherFolder)
{
    const QString path = ConfinedPath(windowsPath, { ToFileSystemPath(launcherFolder) });
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// Like the window systems the launcher was made for, a window is never made larger than the
// desktop: a huge width or height from autorun.inf would otherwise ask the browser for a
// drawing surface it cannot allocate.
QSize DesktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(kMaxWindowCoordinate, kMaxWindowCoordinate);
}

int ClientExtent(qint32 requested, int desktopExtent)
{
    return std::clamp(requested, 0, std::max(desktopExtent, 0));
}

int WindowCoordinate(qint32 requested)
{
    return std::clamp(requested, kMinWindowCoordinate, kMaxWindowCoordinate);
}

} // namespace

QByteArray ProgramLauncherFolder()
{
    QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    while (folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

TFormAutorun::TFormAutorun(LauncherEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(std::move(environment))
    , Panel1(new QFrame(this))
    , Tray(new QSystemTrayIcon(LauncherIcon(), this))
    , PopupTray(new QMenu(this))
    , Timer1(new QTimer(this))
    , OneInstance1(new TOneInstance(this))
{
    setObjectName("FormAutorun");
    resize(kDesignedClientWidth, kDesignedClientHeight);

    // A lowered outer and a raised inner bevel, one pixel each.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Panel1);

    DP = environment_.createBrowser(Panel1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(DP->Widget());
    DP->SetScrollBarsShown(false);
    DP->onTranslateUrl = [this](const QString& url) { return DPTranslateUrl(url); };
    DP->onNavigateError = [this] { DPNavigateError(); };

    Minimize1 = PopupTray->addAction("Minimize", this, &TFormAutorun::Minimize1Click);
    Show1 = PopupTray->addAction("Show", this, &TFormAutorun::Show1Click);
    N1 = PopupTray->addSeparator();
    Close1 = PopupTray->addAction("Close", this, &TFormAutorun::Close1Click);
    Tray->setContextMenu(PopupTray);
    connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayClick();
    });

    Timer1->setSingleShot(true);
    Timer1->setInterval(kErrorPageDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TFormAutorun::Timer1Timer);

    macroContext_.launcherFolder = environment_.launcherFolder;
    macroContext_.folders = environment_.folders;
    macroContext_.shell = environment_.shell;
    macroContext_.closeMainWindow
        = [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); };

    OneInstance1->RaisePriorInstance = true;
    OneInstance1->InformUser = false;
    if (!environment_.programFileName.isEmpty())
        OneInstance1->ProgramFileName = environment_.programFileName;
    OneInstance1->TerminateApplication = [this] { TerminateApplication(); };
    OneInstance1->Loaded();

    FormCreate();
}

TFormAutorun::~TFormAutorun() = default;

void TFormAutorun::TerminateApplication()
{
    if (environment_.terminateApplication)
        environment_.terminateApplication();
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TFormAutorun::FormCreate()
{
    TerminateAfterCreate = false;
    FNoTaskbarButton = false;
    ApplyAutorunInf();
    if (TerminateAfterCreate)
        TerminateApplication();
}

void TFormAutorun::ApplyAutorunInf()
{
    const std::optional<AutorunInf> inf
        = AutorunInf::Load(ToFileSystemPath(LauncherFolder() + "\\autorun.inf"));
    if (!inf) {
        LauncherMessageBox("Unable to load autorun.inf.", "Lorvane", QMessageBox::Information);
        StartTimer1();
        return;
    }
    const AutorunSettings settings = ReadAutorunSettings(*inf, LauncherFolder());
    if (!settings.bridge.isEmpty()) {
        OpenBridge(settings.bridge);
        TerminateAfterCreate = true;
        return;
    }
    ApplySettings(settings);
}

void TFormAutorun::OpenBridge(const QByteArray& bridge)
{
    const QString file = FileInLauncherFolder(BridgePath(bridge, LauncherFolder()), LauncherFolder());
    if (!file.isEmpty())
        environment_.shell->OpenFile(file);
}

void TFormAutorun::ApplySettings(const AutorunSettings& settings)
{
    if (settings.task == 1)
        Tray->show();
    else if (settings.task == 2)
        FNoTaskbarButton = true;

    setWindowTitle(settings.caption);
    SetApplicationTitle(windowTitle());
    Tray->setToolTip(windowTitle());

    const QString iconFile = settings.iconPath.isEmpty() ? QString() : ToFileSystemPath(settings.iconPath);
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) {
        const QIcon icon(iconFile);
        if (!icon.pixmap(32, 32).isNull())
            QApplication::setWindowIcon(icon);
    }

    if (settings.clientWidth) {
        const QSize desktop = DesktopSize();
        resize(ClientExtent(*settings.clientWidth, desktop.width()), height());
        if (settings.clientHeight)
            resize(width(), ClientExtent(*settings.clientHeight, desktop.height()));
    }
    if (settings.winscroll)
        DP->SetScrollBarsShown(true);
    ApplyBorder(settings);
    ApplyPosition(settings);
    OpenPage(settings.pagePath);
}

void TFormAutorun::ApplyBorder(const AutorunSettings& settings)
{
    switch (settings.border) {
    case BorderStyle::Sizeable:
        startMaximized_ = settings.winmax;
        break;
    case BorderStyle::Single:
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        fixedBorder_ = true;
        break;
    case BorderStyle::None:
        setWindowFlag(Qt::FramelessWindowHint, true);
        break;
    case BorderStyle::FullScreen:
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        startFullScreen_ = true;
        break;
    case BorderStyle::Designed:
        break;
    }
    if (settings.staytop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TFormAutorun::ApplyPosition(const AutorunSettings& settings)
{
    if (settings.center) {
        CentreOnScreen();
        centred_ = true;
        centreFramePending_ = true;
    } else if (settings.left && settings.top) {
        move(WindowCoordinate(*settings.left), WindowCoordinate(*settings.top));
    }
}

// The outer window, frame included, goes to the middle of the screen. Before the window
// manager has framed the window its frame is not known: the window's own rectangle goes there,
// placed as the outer window's corner.
void TFormAutorun::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const std::optional<QMargins> frame = FrameExtents(this);
    const QSize outer = size().grownBy(frame.value_or(QMargins()));
    const QPoint corner(
        area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    if (frame && windowHandle())
        windowHandle()->setPosition(corner + QPoint(frame->left(), frame->top()));
    else
        move(corner);
}

void TFormAutorun::CentreFramedWindow()
{
    if (!centreFramePending_ || !FrameExtents(this))
        return;
    centreFramePending_ = false;
    // A maximised window keeps its place; its restored place was centred before it was shown.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        CentreOnScreen();
}

bool TFormAutorun::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (IsFrameExtentsChange(eventType, message))
        QMetaObject::invokeMethod(this, &TFormAutorun::CentreFramedWindow, Qt::QueuedConnection);
    else if (IsTitleChange(eventType, message))
        QMetaObject::invokeMethod(this, &TFormAutorun::KeepCaptionEmpty, Qt::QueuedConnection);
    return QWidget::nativeEvent(eventType, message, result);
}

void TFormAutorun::OpenPage(const QByteArray& pagePath)
{
    const QString page = pagePath.isEmpty() ? QString() : FileInLauncherFolder(pagePath, LauncherFolder());
    if (page.isEmpty())
        StartTimer1();
    else
        DP->Navigate(QUrl::fromLocalFile(page));
}

void TFormAutorun::ShowAsCreated()
{
    if (startMaximized_) {
        showMaximized();
    } else {
        show();
    }
    if (startFullScreen_) {
        raise();
        activateWindow();
    }
}

// The toolkit makes the window anew when the browser first draws into it; the new window gets
// the same hints, before it is mapped and once it is, and is centred again once it is framed.
bool TFormAutorun::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange && testAttribute(Qt::WA_WState_Created)) {
        centreFramePending_ = centred_;
        ApplyWindowSystemHints();
        QMetaObject::invokeMethod(this, &TFormAutorun::ApplyWindowSystemHints, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TFormAutorun::ApplyWindowSystemHints()
{
    KeepCaptionEmpty();
    FormShow();
}

void TFormAutorun::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    if (showing) {
        if (!shownOnce_ && fixedBorder_)
            setFixedSize(size());
        shownOnce_ = true;
        PrepareNativeWindow();
    }
    QWidget::setVisible(visible);
    if (showing) {
        ApplyWindowSystemHints();
        CentreFramedWindow();
    }
}

// What the window system is to show from the first moment the window is mapped: the taskbar
// hint (the window manager reads it when it maps the window, and drops it when the window is
// hidden) and an empty caption as empty.
void TFormAutorun::PrepareNativeWindow()
{
    winId();
    ApplyWindowSystemHints();
}

// The toolkit names a window without a caption after the program, at times of its own
// choosing: the title is emptied again whenever it changes.
void TFormAutorun::KeepCaptionEmpty()
{
    if (windowTitle().isEmpty())
        SetEmptyWindowSystemTitle(this);
}

// Every time the window is shown, the taskbar button is hidden or shown again as the window's
// state asks.
void TFormAutorun::FormShow()
{
    SetSkipTaskbar(this, TaskbarButtonHidden());
}

// The tray icon stands in for the taskbar button only where the desktop can show it: without a
// notification area the button stays, so that the window can still be found.
bool TFormAutorun::TaskbarButtonHidden() const
{
    return FNoTaskbarButton || (Tray->isVisible() && SystemTrayAvailable());
}

bool TFormAutorun::SystemTrayAvailable() const
{
    return environment_.systemTrayAvailable ? environment_.systemTrayAvailable()
                                            : QSystemTrayIcon::isSystemTrayAvailable();
}

void TFormAutorun::closeEvent(QCloseEvent* event)
{
    event->accept();
    Tray->hide();
    TerminateApplication();
}

TranslateResult TFormAutorun::DPTranslateUrl(const QString& url)
{
    return ::DPTranslateUrl(url, macroContext_);
}

void TFormAutorun::DPNavigateError()
{
    StartTimer1();
}

// Starting the timer while it runs changes nothing: the error page still comes one second
// after the first start, and once.
void TFormAutorun::StartTimer1()
{
    if (!Timer1->isActive())
        Timer1->start();
}

QByteArray TFormAutorun::ErrorPageHtml()
{
    return "<html><body bgcolor=\"white\" text=\"#999999\" link=\"#006699\" vlink=\"purple\" alink=\"red\" "
           "leftmargin=\"0\" topmargin=\"0\">\r\n"
           "<table border=\"0\" width=\"100%\" height=\"100%\"><tr><td valign=\"middle\"><p align=\"center\">"
           "<font face=\"Verdana\"><b>Error Loading Page Content...</b></font>\r\n"
           "<p align=\"center\"><a href=\"macro:close\">Close</a></td></tr></table></body></html>\r\n";
}

void TFormAutorun::Timer1Timer()
{
    Timer1->stop();
    DP->LoadHtml(ErrorPageHtml());
}

void TFormAutorun::TrayClick()
{
    if (isVisible())
        hide();
    else
        ShowInFront();
}

void TFormAutorun::Minimize1Click()
{
    hide();
}

void TFormAutorun::Show1Click()
{
    ShowInFront();
}

// A window shown again from the tray comes to the front, as a shown form does.
void TFormAutorun::ShowInFront()
{
    show();
    raise();
    activateWindow();
}

void TFormAutorun::Close1Click()
{
    close();
}
