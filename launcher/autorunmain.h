// The launcher window: a browser showing the CD's start page, shaped by autorun.inf.
#pragma once

#include "launcher/autorun_inf.h"
#include "launcher/browser.h"
#include "launcher/macro_links.h"
#include "launcher/shell.h"

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TOneInstance;

// What the window needs from the world; tests put fakes in.
struct LauncherEnvironment {
    QByteArray launcherFolder; // 8-bit, without a trailing separator
    KnownFolders folders;
    LauncherShell* shell = nullptr;
    BrowserFactory createBrowser;
    // How the program is told to end; empty: a queued quit of the application.
    std::function<void()> terminateApplication;
    // The file name the single-instance lock is named after; empty: the running program's.
    QString programFileName;
    // Whether the desktop has a notification area; empty: asked of the desktop.
    std::function<bool()> systemTrayAvailable;
};

// The folder of the running program without a trailing separator.
QByteArray ProgramLauncherFolder();

inline constexpr char kStartApplicationTitle[] = "Lorvane - Autorun";

class TFormAutorun : public QWidget {
    Q_OBJECT
public:
    explicit TFormAutorun(LauncherEnvironment environment, QWidget* parent = nullptr);
    ~TFormAutorun() override;

    // Shows the window as created: maximised, full screen or as sized.
    void ShowAsCreated();

    TranslateResult DPTranslateUrl(const QString& url);
    static QByteArray ErrorPageHtml();

    QSystemTrayIcon* TrayIcon() const { return Tray; }
    QMenu* TrayMenu() const { return PopupTray; }
    QTimer* ErrorTimer() const { return Timer1; }
    TOneInstance* Instance() const { return OneInstance1; }
    bool TerminatesAfterCreate() const { return TerminateAfterCreate; }
    bool HasNoTaskbarButton() const { return FNoTaskbarButton; }
    // No taskbar button: set by the task key, or the tray icon stands in for it.
    bool TaskbarButtonHidden() const;

    void TrayClick();

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void ApplyAutorunInf();
    QByteArray LauncherFolder() const { return environment_.launcherFolder; }
    void ApplySettings(const AutorunSettings& settings);
    void ApplyBorder(const AutorunSettings& settings);
    void ApplyPosition(const AutorunSettings& settings);
    void CentreOnScreen();
    void CentreFramedWindow();
    void PrepareNativeWindow();
    void KeepCaptionEmpty();
    void ApplyWindowSystemHints();
    void OpenBridge(const QByteArray& bridge);
    void OpenPage(const QByteArray& pagePath);
    void DPNavigateError();
    void StartTimer1();
    void Timer1Timer();
    void Minimize1Click();
    void Show1Click();
    void Close1Click();
    void ShowInFront();
    void TerminateApplication();
    bool SystemTrayAvailable() const;

    LauncherEnvironment environment_;
    MacroContext macroContext_;
    QFrame* Panel1;
    std::unique_ptr<LauncherBrowser> DP;
    QSystemTrayIcon* Tray;
    QMenu* PopupTray;
    QAction* Minimize1;
    QAction* Show1;
    QAction* N1;
    QAction* Close1;
    QTimer* Timer1;
    TOneInstance* OneInstance1;

    bool FNoTaskbarButton = false;
    bool TerminateAfterCreate = false;
    bool startMaximized_ = false;
    bool startFullScreen_ = false;
    bool fixedBorder_ = false;
    bool shownOnce_ = false;
    bool centred_ = false; // the center key is on
    // Centred before the window manager framed the window: centred again once the frame is known.
    bool centreFramePending_ = false;
};
