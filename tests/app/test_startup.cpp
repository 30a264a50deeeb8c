#include "../platform/support_config_dir.h"
#include "app/about_dialog.h"
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/splash.h"
#include "capture/device_identity.h"
#include "platform/single_instance.h"
#include "support/file_size_limit.h"
#include "test_startup_support.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <clocale>
#include <optional>
#include <string>
#include <unistd.h>

using namespace test_support;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The character category of a locale name as setlocale reports it (plain or composite).
std::string CtypeOf(const std::string& name)
{
    const std::string key = "LC_CTYPE=";
    const std::size_t at = name.find(key);
    if (at == std::string::npos)
        return name;
    const std::size_t end = name.find(';', at);
    return name.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

std::string CurrentCtype()
{
    return std::setlocale(LC_CTYPE, nullptr);
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override { RemoveLanguageSetting(); }
    MessageRecorder messages;
    ProgramFolder folder;
};

TEST_F(StartupTest, StartsMaximisedWithNothingLoaded)
{
    folder.AddLanguage(1033);
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    CMainFrame* frame = AfxGetMainWnd();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(frame->m_nDisplayMode, 0);
    EXPECT_EQ(frame->m_bNoData, 1);
    EXPECT_EQ(frame->m_bNoOtherIds, 1);
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(g_nSampleCount, 0);
    EXPECT_TRUE(platform::RegistryKeyExists(platform::kSetupKey));
    EXPECT_TRUE(platform::RegistryKeyExists(platform::kPatientKey));
    EXPECT_EQ(GetResourceHandle().get(), theApp.m_hResourceDll.get());
    EXPECT_FALSE(messages.Saw(QStringLiteral("Can't load language library")));
}

TEST_F(StartupTest, CreatesAnEmptyPatientFileWithItsFolder)
{
    folder.AddLanguage(1033);
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    const QFileInfo patientFile(folder.Path() + QStringLiteral("bldb/pationtrec.dat"));
    EXPECT_TRUE(patientFile.isFile());
    EXPECT_EQ(patientFile.size(), 0);
}

TEST_F(StartupTest, KeepsAnExistingPatientFile)
{
    folder.AddLanguage(1033);
    QDir().mkpath(folder.Path() + QStringLiteral("bldb"));
    QFile existing(folder.Path() + QStringLiteral("bldb/pationtrec.dat"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    EXPECT_EQ(QFileInfo(existing.fileName()).size(), 4);
}

TEST_F(StartupTest, ReadOnlyProgramFolderStillStarts)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind the superuser";
    folder.AddLanguage(1033);
    ASSERT_TRUE(QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        StartedApp app(folder.Path());
        EXPECT_TRUE(app.started);
        EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral("bldb")));
    }
    QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(StartupTest, StartsWhenThePatientFileCannotBeCreated)
{
    folder.AddLanguage(1033);
    QFile blocker(folder.Path() + QStringLiteral("bldb")); // a file where the folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartedApp app(folder.Path());
    EXPECT_TRUE(app.started);
    EXPECT_TRUE(messages.texts.filter(QStringLiteral("pationtrec")).isEmpty());
}

TEST_F(StartupTest, AFileNameOnTheCommandLineChangesNothing)
{
    folder.AddLanguage(1033);
    const QString named = folder.Path() + QStringLiteral("recording.dat");
    StartedApp app(folder.Path(), { named });
    ASSERT_TRUE(app.started);
    EXPECT_TRUE(AfxGetMainWnd()->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(AfxGetMainWnd()->m_nDisplayMode, 0);
    EXPECT_FALSE(QFileInfo::exists(named));
}

TEST_F(StartupTest, AProgramFolderPastTheOldPathLimitStarts)
{
    // Folders nested well past 260 characters, as a deep installation or mount point gives.
    QString deep = folder.Path();
    while (deep.size() < 400)
        deep += QStringLiteral("a_long_folder_name_of_the_installation/");
    ASSERT_TRUE(QDir().mkpath(deep));
    QDir().mkpath(deep + QStringLiteral("1033"));
    ASSERT_TRUE(QFile::link(EnglishLibraryPath(), deep + QStringLiteral("1033/TandrelResourceDll.so")));
    StartedApp app(deep);
    ASSERT_TRUE(app.started);
    EXPECT_FALSE(theApp.m_hResourceDll->IsBuiltin());
    EXPECT_TRUE(QFileInfo(deep + QStringLiteral("bldb/pationtrec.dat")).isFile());
}

struct LanguageCase {
    const char* name;
    bool hasSetting;
    std::uint32_t setting;
    bool libraryInFolder; // the folder of the setting holds a library
    int expectedLcid;
};

class LanguageFallbackTest : public StartupTest, public testing::WithParamInterface<LanguageCase> { };

TEST_P(LanguageFallbackTest, LoadsTheLibraryOfTheSettingOrEnglish)
{
    const LanguageCase& c = GetParam();
    folder.AddLanguage(1033);
    if (c.hasSetting)
        SetLanguageSetting(c.setting);
    if (c.setting != 0 && c.setting != 1033) {
        if (c.libraryInFolder)
            folder.AddLanguage(static_cast<int>(c.setting));
        else
            folder.AddEmptyLanguageFolder(static_cast<int>(c.setting));
    }
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    EXPECT_EQ(theApp.m_nLcid, c.expectedLcid);
    EXPECT_FALSE(messages.Saw(QStringLiteral("Can't load language library")));
}

// The test environment's system language is not French or Chinese, so the system's UI language
// gives 1033 here.
INSTANTIATE_TEST_SUITE_P(Settings, LanguageFallbackTest,
    testing::Values(LanguageCase { "missing", false, 0, false, 1033 },
        LanguageCase { "zero", true, 0, false, 1033 },
        LanguageCase { "folderWithoutLibrary", true, 1036, false, 1033 },
        LanguageCase { "noFolder", true, 3082, false, 1033 },
        LanguageCase { "otherLcidWithLibrary", true, 1031, true, 1031 },
        LanguageCase { "frenchWithLibrary", true, 1036, true, 1036 }),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST_F(StartupTest, ASecondCopyShowsTheBuiltInTextAndEnds)
{
    folder.AddLanguage(1033);
    platform::SingleInstanceLock firstCopy;
    ASSERT_EQ(firstCopy.Acquire(QStringLiteral("PreventSecondInstance")), platform::LockOutcome::Acquired);
    StartedApp app(folder.Path());
    EXPECT_FALSE(app.started);
    EXPECT_TRUE(messages.Saw(QStringLiteral("You have Run one")));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(theApp.m_hResourceDll, nullptr);
    EXPECT_TRUE(firstCopy.IsLocked());
}

TEST_F(StartupTest, WithoutAnEnglishLibraryTheProgramEnds)
{
    folder.AddEmptyLanguageFolder(1033);
    StartedApp app(folder.Path());
    EXPECT_FALSE(app.started);
    EXPECT_TRUE(messages.Saw(QStringLiteral("Can't load language library")));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(theApp.m_hResourceDll, nullptr);
}

struct LocaleCase {
    const char* name;
    int lcid;
    const char* ownLocale; // nullptr: the user's default stays in force
};

class LocaleTest : public StartupTest, public testing::WithParamInterface<LocaleCase> { };

TEST_P(LocaleTest, LanguageSetsItsCLocaleAndExitRestoresTheSavedOne)
{
    const LocaleCase& c = GetParam();
    folder.AddLanguage(1033);
    folder.AddLanguage(c.lcid);
    SetLanguageSetting(static_cast<std::uint32_t>(c.lcid));
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        StartedApp app(folder.Path());
        ASSERT_TRUE(app.started);
        const std::string inForce = CurrentCtype();
        if (c.ownLocale)
            EXPECT_EQ(inForce, c.ownLocale);
        else
            EXPECT_EQ(inForce, CtypeOf(theApp.m_szSavedLocale));
    }
    EXPECT_EQ(CurrentCtype(), CtypeOf(theApp.m_szSavedLocale));
    EXPECT_TRUE(GetResourceHandle()->IsBuiltin());
    std::setlocale(LC_ALL, before.c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, LocaleTest,
    testing::Values(LocaleCase { "french", 1036, "fr_FR.UTF-8" },
        LocaleCase { "chinese", 2052, "zh_CN.UTF-8" }, LocaleCase { "otherLcid", 1031, nullptr }),
    [](const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

TEST_F(StartupTest, CreatingTheFrameHoldsTheSplashForAboutOneSecond)
{
    folder.AddLanguage(1033);
    QElapsedTimer timer;
    timer.start();
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    EXPECT_GE(timer.elapsed(), 950);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(StartupTest, ManualOfTheLanguageInForceOpensThroughTheDesktop)
{
    folder.AddLanguage(1033);
    folder.AddEmptyLanguageFolder(1036);
    folder.AddManual(1033);
    folder.AddManual(1036);
    SetLanguageSetting(1036); // no library there: English, and the English manual
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    theApp.OnHelpManual();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), folder.Path() + QStringLiteral("1033/Manual.pdf"));
    EXPECT_FALSE(messages.Saw(QStringLiteral("Can't open file")));
}

TEST_F(StartupTest, MissingManualSaysItCannotBeOpened)
{
    folder.AddLanguage(1033);
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    theApp.OnHelpManual();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_TRUE(messages.Saw(QStringLiteral("Can't open file")));
}

// The program's own English dialogs, before any library is loaded.
TEST(StartupDialogs, SplashShowsItsBitmapAndAboutItsVersion)
{
    CSplashDlg splash;
    ASSERT_TRUE(splash.IsBuilt());
    bool splashBitmap = false;
    for (const QLabel* label : splash.findChildren<QLabel*>()) {
        if (label->pixmap().isNull())
            continue;
        splashBitmap = true;
        // The whole bitmap is shown, whatever the dialog font makes of the template's size.
        EXPECT_TRUE(splash.rect().contains(label->geometry()))
            << label->geometry().width() << "x" << label->geometry().height();
    }
    EXPECT_TRUE(splashBitmap);

    CAboutDlg about;
    ASSERT_TRUE(about.IsBuilt());
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Ver 3.2.3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2010-07-21")));
}

TEST(ClearAllData, EmptiesEveryStoreAndKeepsTheReportTitle)
{
    g_strReportTitle = QStringLiteral("Night study");
    g_Samples[0].spo2 = 97;
    g_Samples[kMaxSamples - 1].pulseRate = 60;
    g_nSampleCount = 2;
    g_CurPatient.id = 3;
    ASSERT_TRUE(AppendIdSample(5, SampleRecord { 6, 10, 1, 1, 0, 0, 0, 95, 70, 0, 0 }));
    g_IdState[5].infoStored = 1;
    g_nCurPage = 4;
    g_nTableRowIndex = 100;

    theApp.ClearAllData();

    EXPECT_EQ(g_Samples[0], SampleRecord {});
    EXPECT_EQ(g_Samples[kMaxSamples - 1], SampleRecord {});
    EXPECT_EQ(g_nSampleCount, 0);
    EXPECT_EQ(g_CurPatient.id, 0);
    EXPECT_EQ(g_nIdSampleCount[5], 0);
    EXPECT_TRUE(g_pIdSamples[5].empty());
    EXPECT_EQ(g_IdState[5].infoStored, 0);
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(g_nTableRowIndex, 0);
    EXPECT_EQ(g_strReportTitle, QStringLiteral("Night study"));
    g_strReportTitle = QStringLiteral("ReportTitle");
}

TEST(NewDataCapture, SelectsTheSerialLinkAndIgnoresASecondRequestWhileOpen)
{
    int opened = 0;
    SetCaptureDialogRunner([&] {
        ++opened;
        EXPECT_EQ(theApp.m_bCaptureBusy, 1);
        g_bSerialLink = 0;
        theApp.OnNewDataCapture(); // a device arrival while the dialog runs
        EXPECT_EQ(g_bSerialLink.load(), 1);
    });
    g_bSerialLink = 0;
    theApp.OnNewDataCapture();
    SetCaptureDialogRunner({});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(theApp.m_bCaptureBusy, 0);
    EXPECT_EQ(g_bSerialLink.load(), 1);
}

// A store that cannot be opened or written: one message at start-up naming the file and the
// reason, and the program goes on.
struct UnusableStore {
    const char* name;
    bool needsPrivilege;
    bool takesNoWrite; // start-up runs while no file may grow
    // Spoils the store under the configuration folder; returns the reason the message gives.
    std::string (*spoil)(const std::string& config);
};

std::string CorruptDatabase(const std::string& config)
{
    QDir().mkpath(QString::fromStdString(config + "/tandrel"));
    QFile file(QString::fromStdString(platform::RegistryDatabasePath()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    return "file is not a database";
}

std::string FolderCannotBeMade(const std::string& config)
{
    QFile blocker(QString::fromStdString(config + "/file"));
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    setenv("XDG_CONFIG_HOME", (config + "/file/config").c_str(), 1);
    return "the folder " + config + "/file/config cannot be made (Not a directory)";
}

std::string FullDisk(const std::string&)
{
    EXPECT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    EXPECT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
    return "disk I/O error";
}

std::string DatabaseOfAnotherUser(const std::string&)
{
    EXPECT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    EXPECT_EQ(chown(platform::RegistryDatabasePath().c_str(), 4242, 4242), 0);
    return "the file belongs to another user";
}

class StartupWithUnusableStore : public FreshConfigDir, public testing::WithParamInterface<UnusableStore> {
protected:
    MessageRecorder messages;
    ProgramFolder folder;
};

TEST_P(StartupWithUnusableStore, SaysSoOnceAndGoesOn)
{
    if (GetParam().needsPrivilege && geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    folder.AddLanguage(1033);
    const std::string reason = GetParam().spoil(ConfigPath());
    const QString expected
        = QStringLiteral("The settings store %1 cannot be used: %2.\nThe program goes on with "
                         "the default settings; settings and patient information are not kept.")
              .arg(QString::fromStdString(platform::RegistryDatabasePath()), QString::fromStdString(reason));
    {
        std::optional<FileSizeLimit> full;
        if (GetParam().takesNoWrite)
            full.emplace();
        StartedApp app(folder.Path());
        full.reset();
        EXPECT_TRUE(app.started);
        EXPECT_NE(AfxGetMainWnd(), nullptr);
    }
    EXPECT_EQ(messages.texts.filter(QStringLiteral("settings store")), QStringList { expected });
}

INSTANTIATE_TEST_SUITE_P(Stores, StartupWithUnusableStore,
    testing::Values(UnusableStore { "CorruptDatabase", false, false, CorruptDatabase },
        UnusableStore { "FolderCannotBeMade", false, false, FolderCannotBeMade },
        UnusableStore { "FullDisk", false, true, FullDisk },
        UnusableStore { "DatabaseOfAnotherUser", true, false, DatabaseOfAnotherUser }),
    [](const testing::TestParamInfo<UnusableStore>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AUsableStoreSaysNothing)
{
    folder.AddLanguage(1033);
    StartedApp app(folder.Path());
    ASSERT_TRUE(app.started);
    EXPECT_TRUE(messages.texts.filter(QStringLiteral("settings store")).isEmpty());
}

} // namespace

#include "test_startup.moc"
