#include "app/tandrel_app.h"

#include "app/about_dialog.h"
#include "app/document.h"
#include "app/frame_link.h"
#include "app/language_dialog.h"
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/message_box.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "capture/capture_dialog.h"
#include "capture/device_identity.h"
#include "platform/locale_map.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "views/views.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QUrl>
#include <cstdint>

CTZ418App theApp;

namespace {
constexpr int kLcidEnglish = 1033;
constexpr int kLcidFrench = 1036;
constexpr int kLcidChinese = 2052;
constexpr int IDS_RUN_ONE = 167;
constexpr int IDR_MAINFRAME = 128;

const char* const kSmallScreenText
    = "Screen reslution is to small to run the program,please change reslution over 1024 in horizontal and "
      "over 768 in vertical,otherwise the effect is not well!";

// Shown once at start-up when the settings store cannot be opened or written; the program goes on.
const char* const kStoreUnusableText
    = "The settings store %1 cannot be used: %2.\n"
      "The program goes on with the default settings; settings and patient information are not kept.";

std::function<void()>& CaptureDialogRunner()
{
    static std::function<void()> runner;
    return runner;
}

// The single-instance lock "PreventSecondInstance", held from start-up to exit.
platform::SingleInstanceLock& InstanceLock()
{
    static platform::SingleInstanceLock lock;
    return lock;
}

QString FrameTitle()
{
    return LoadStringRes(IDR_MAINFRAME).section(QLatin1Char('\n'), 0, 0);
}

void CreatePatientFile(const QString& programFolder)
{
    QFile file(programFolder + QStringLiteral("bldb/pationtrec.dat"));
    if (file.open(QIODevice::ReadOnly))
        return;
    // Nothing else uses the file; failing to create it (a read-only folder) is not reported.
    QDir(programFolder).mkdir(QStringLiteral("bldb"));
    (void)file.open(QIODevice::ReadWrite);
}

bool ScreenIsTooSmall()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QSize size = screen->geometry().size();
    return size.width() < kMinFrameWidth || size.height() < kMinFrameHeight;
}
} // namespace

int SystemDefaultUILanguage()
{
    switch (QLocale::system().language()) {
    case QLocale::French:
        return kLcidFrench;
    case QLocale::Chinese:
        return kLcidChinese;
    default:
        return kLcidEnglish;
    }
}

void RunCaptureDialog()
{
    if (CaptureDialogRunner()) {
        CaptureDialogRunner()();
        return;
    }
    CDlgChooseType dialog;
    dialog.DoModal();
}

void SetCaptureDialogRunner(std::function<void()> runner)
{
    CaptureDialogRunner() = std::move(runner);
}

CTZ418App::CTZ418App()
{
    SetFrameLinkSource([]() -> CFrameLink* { return theApp.m_pMainWnd; });
    ClearAllData();
}

CTZ418App::~CTZ418App() = default;

void CTZ418App::ClearAllData()
{
    ClearRecordingStores();
}

QString CTZ418App::ProgramFolder() const
{
    QString folder
        = m_strProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_strProgramFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void CTZ418App::SetProgramFolder(const QString& folder)
{
    m_strProgramFolder = folder;
}

CMultiDocTemplate* CTZ418App::GetFirstDocTemplate() const
{
    return m_docTemplates.empty() ? nullptr : m_docTemplates.front().get();
}

CMultiDocTemplate* CTZ418App::GetLastDocTemplate() const
{
    return m_docTemplates.empty() ? nullptr : m_docTemplates.back().get();
}

void CTZ418App::CloseAllDocuments()
{
    for (const auto& docTemplate : m_docTemplates)
        docTemplate->CloseAllDocuments();
}

void CTZ418App::SetResourceLibrary(std::shared_ptr<const CResourceLibrary> library)
{
    m_hResourceDll = std::move(library);
    SetResourceHandle(m_hResourceDll);
    const QString title = FrameTitle();
    if (!title.isEmpty())
        SetMessageBoxCaption(title);
}

void CTZ418App::CreateDocTemplates()
{
    m_docTemplates.clear();
    m_docTemplates.push_back(std::make_unique<CMultiDocTemplate>(IDR_MAINFRAME, CreateTrendView));
    m_docTemplates.push_back(std::make_unique<CMultiDocTemplate>(IDR_MAINFRAME, CreateTableView));
}

bool CTZ418App::CreateMainFrame()
{
    auto frame = std::make_unique<CMainFrame>();
    m_pMainWnd = frame.get();
    m_mainFrame = std::move(frame);
    if (!m_pMainWnd->OnCreate()) {
        m_mainFrame.reset();
        m_pMainWnd = nullptr;
        return false;
    }
    const QString title = FrameTitle();
    m_pMainWnd->m_strTitle = title.isEmpty() ? QStringLiteral("Tandrel") : title;
    m_pMainWnd->OnUpdateFrameTitle();
    for (const auto& docTemplate : m_docTemplates)
        docTemplate->SetMdiArea(m_pMainWnd->GetMdiClient());
    return true;
}

bool CTZ418App::InitInstance(const QStringList& arguments)
{
    m_hResourceDll.reset();

    m_szSavedLocale = platform::SetUserDefaultLocale();

    if (ScreenIsTooSmall())
        TandrelMessageBox(QString::fromLatin1(kSmallScreenText));

    if (!InstanceLock().IsLocked() && !InstanceLock().TryLock(QStringLiteral("PreventSecondInstance"))) {
        // No library is loaded yet: the text comes from the program's own table.
        TandrelMessageBox(CResourceLibrary::Builtin()->LoadString(IDS_RUN_ONE));
        return false;
    }
    // What an installer does on Windows: the settings and patient keys exist from here on.
    if (!platform::CreateRegistryKey(platform::kSetupKey)
        || !platform::CreateRegistryKey(platform::kPatientKey))
        TandrelMessageBox(
            QString::fromLatin1(kStoreUnusableText).arg(SettingsStoreFile(), SettingsStoreFailure()));

    // There is no OLE or control container to initialise on Linux.

    int lcid = static_cast<int>(ReadSettingDword(QStringLiteral("Language"), 0));
    if (lcid == 0)
        lcid = SystemDefaultUILanguage();
    const QString libraryName = QString::fromLatin1(kResourceLibraryFileName);
    m_nLcid = lcid;
    std::unique_ptr<CResourceLibrary> library
        = CResourceLibrary::Load(ProgramFolder() + QString::number(lcid) + QLatin1Char('/') + libraryName);
    if (!library) {
        m_nLcid = kLcidEnglish;
        library = CResourceLibrary::Load(ProgramFolder() + QStringLiteral("1033/") + libraryName);
    }
    if (!library) {
        TandrelMessageBox(QStringLiteral("Can't load language library"));
        return false;
    }
    SetResourceLibrary(std::move(library));
    platform::SetLocaleForLcid(m_nLcid);
    LoadToolkitTranslations(m_nLcid);

    CreateDocTemplates();
    if (!CreateMainFrame())
        return false;

    CreatePatientFile(ProgramFolder());

    // The command line is parsed with the default action "nothing": no document is opened at start
    // and a file name changes nothing.
    (void)arguments;

    m_pMainWnd->showMaximized();
    m_pMainWnd->update();
    return true;
}

int CTZ418App::ExitInstance()
{
    CloseAllDocuments();
    m_mainFrame.reset();
    m_pMainWnd = nullptr;
    m_docTemplates.clear();
    ClearAllData();
    if (m_hResourceDll) {
        SetResourceHandle(nullptr);
        m_hResourceDll.reset();
    }
    LoadToolkitTranslations(kLcidEnglish);
    if (!m_szSavedLocale.empty())
        platform::RestoreLocale(m_szSavedLocale);
    InstanceLock().Release();
    return 0;
}

void CTZ418App::OnNewDataCapture()
{
    g_bSerialLink = 1;
    if (m_bCaptureBusy)
        return;
    m_bCaptureBusy = 1;
    RunCaptureDialog();
    m_bCaptureBusy = 0;
}

void CTZ418App::OnHelpManual()
{
    const QString path = ProgramFolder() + QString::number(m_nLcid) + QStringLiteral("/Manual.pdf");
    if (!QFileInfo(path).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        TandrelMessageBox(QStringLiteral("Can't open file"));
}

void CTZ418App::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
