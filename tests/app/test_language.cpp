// The language dialog and the language button: the languages listed are the program folder's LCID
// sub-folders, and a switch replaces the library, the menus, the status-bar texts, the flag, the C
// locale and the setting "Language", in that order of failure: a folder without a library changes
// the C locale only.
#include "app/document.h"
#include "app/language_dialog.h"
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/view.h"
#include "platform/codepage.h"
#include "platform/locale_map.h"
#include "test_dialog_driver.h"
#include "test_startup_support.h"
#include "views/views.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <clocale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using LanguageItems = std::vector<std::pair<QString, int>>;

const QString kLanguage = QStringLiteral("Language");

QString FrenchLibraryPath()
{
    return test_support::BuiltProgramFolder() + QStringLiteral("/1036/TandrelResourceDll.so");
}

// A library of the right format whose menu 128 and dialog 101 are broken.
QString BrokenLibraryPath()
{
    return QFileInfo(test_support::BuiltProgramFolder())
        .dir()
        .absoluteFilePath(QStringLiteral("tests/fixtures/malformed/TandrelResourceDll.so"));
}

// Folder lcid holding a link to the library at target.
void AddLanguageFolder(const QString& programFolder, const QString& name, const QString& target)
{
    const QString folder = programFolder + name;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::link(target, folder + QLatin1Char('/') + QString::fromLatin1(kResourceLibraryFileName)));
}

LanguageItems Items(const QComboBox* combo)
{
    LanguageItems items;
    for (int i = 0; i < combo->count(); ++i)
        items.emplace_back(combo->itemText(i), combo->itemData(i).toInt());
    return items;
}

std::string CtypeLocale()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name ? name : "";
}

QStringList MenuTitles(CMainFrame* frame)
{
    QStringList titles;
    for (const QAction* top : frame->menuBar()->actions())
        titles << top->text();
    return titles;
}

// The program folder of every test: English, French, a program-made folder, a Chinese folder
// without a library, a German one holding the French library and an Italian one holding a broken
// library.
class LanguageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_messages = new test_support::MessageRecorder;
        s_folder = new test_support::ProgramFolder;
        s_folder->AddLanguage(1033);
        AddLanguageFolder(s_folder->Path(), QStringLiteral("1036"), FrenchLibraryPath());
        AddLanguageFolder(s_folder->Path(), QStringLiteral("1031"), FrenchLibraryPath());
        AddLanguageFolder(s_folder->Path(), QStringLiteral("1040"), BrokenLibraryPath());
        s_folder->AddEmptyLanguageFolder(2052);
        QDir().mkpath(s_folder->Path() + QStringLiteral("bldb"));
        test_support::SetLanguageSetting(1033);
        s_app = new test_support::StartedApp(s_folder->Path());
        s_messages->texts.clear(); // the start-up's screen-size warning
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        delete s_folder;
        delete s_messages;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        std::setlocale(LC_ALL, "C");
        platform::SetCurrentCodePage(1252);
    }
    void TearDown() override
    {
        // Back to English for the next test, whatever this one left.
        if (theApp.m_nLcid != 1033)
            Choose(1033);
        EXPECT_TRUE(s_messages->texts.isEmpty()) << s_messages->texts.join(u'|').toStdString();
        s_messages->texts.clear();
    }

    // Runs the language button's command and chooses the item of lcid (none: -1) with OK.
    void Choose(int lcid, int closeWith = IDOK)
    {
        bool opened = false;
        WhenOpen<CDlgSetLanguage>([&](CDlgSetLanguage& dialog) {
            opened = true;
            ASSERT_NE(dialog.m_comboLanguage, nullptr);
            dialog.m_comboLanguage->setCurrentIndex(dialog.m_comboLanguage->findData(lcid));
            ClickButton(&dialog, closeWith);
        });
        frame->OnCommand(cmd::ID_SET_LANGUAGE);
        EXPECT_TRUE(opened);
    }

    // The items and the selection the dialog opens with, and its caption.
    struct Shown {
        LanguageItems items;
        int selected = -2;
        QString caption;
    };
    Shown OpenAndCancel()
    {
        Shown shown;
        WhenOpen<CDlgSetLanguage>([&](CDlgSetLanguage& dialog) {
            ASSERT_NE(dialog.m_comboLanguage, nullptr);
            shown.items = Items(dialog.m_comboLanguage);
            shown.selected = dialog.m_comboLanguage->currentIndex();
            shown.caption = dialog.windowTitle();
            ClickButton(&dialog, IDCANCEL);
        });
        frame->OnCommand(cmd::ID_SET_LANGUAGE);
        return shown;
    }

    QString PaneText(int pane) const
    {
        QLabel* label = frame->GetStatusPane(pane);
        return label ? label->text() : QString();
    }

    static inline test_support::MessageRecorder* s_messages = nullptr;
    static inline test_support::ProgramFolder* s_folder = nullptr;
    static inline test_support::StartedApp* s_app = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(LanguageTest, ListsTheLcidFoldersByNativeNameAndSelectsTheLanguageInForce)
{
    const Shown shown = OpenAndCancel();
    // The folders in name order; "bldb" is no language.
    const LanguageItems expected { { QStringLiteral("Deutsch"), 1031 }, { QStringLiteral("English"), 1033 },
        { QStringLiteral("Français"), 1036 }, { QStringLiteral("Italiano"), 1040 },
        { QStringLiteral("中文(简体)"), 2052 } };
    EXPECT_EQ(shown.items, expected);
    EXPECT_EQ(shown.selected, 1);
    EXPECT_EQ(shown.caption, QStringLiteral("Language"));
}

TEST_F(LanguageTest, CancelChangesNothing)
{
    const QStringList menus = MenuTitles(frame);
    const auto library = theApp.m_hResourceDll;
    const int image = frame->GetLanguageButtonImage();
    ASSERT_EQ(WriteSetting(kLanguage, QStringLiteral("4321")), 1);
    Choose(1036, IDCANCEL);
    EXPECT_EQ(theApp.m_nLcid, 1033);
    EXPECT_EQ(theApp.m_hResourceDll, library);
    EXPECT_EQ(MenuTitles(frame), menus);
    EXPECT_EQ(frame->GetLanguageButtonImage(), image);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 4321u);
    EXPECT_EQ(CtypeLocale(), "C");
    ASSERT_EQ(WriteSetting(kLanguage, QStringLiteral("1033")), 1);
}

TEST_F(LanguageTest, SwitchToFrenchReplacesLibraryMenusStatusTextsFlagLocaleAndSetting)
{
    std::weak_ptr<const CResourceLibrary> english = theApp.m_hResourceDll;
    Choose(1036);

    EXPECT_TRUE(english.expired()) << "the English library is still held";
    ASSERT_TRUE(theApp.m_hResourceDll);
    EXPECT_EQ(theApp.m_hResourceDll->Path(), s_folder->Path() + QStringLiteral("1036/TandrelResourceDll.so"));
    EXPECT_EQ(GetResourceHandle(), theApp.m_hResourceDll);
    EXPECT_EQ(theApp.m_nLcid, 1036);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 1036u);
    EXPECT_EQ(CtypeLocale(), "fr_FR.UTF-8");
    EXPECT_EQ(platform::CurrentCodePage(), 1252);

    EXPECT_EQ(MenuTitles(frame),
        (QStringList { QStringLiteral("Fichier"), QStringLiteral("Édition"), QStringLiteral("Mode"),
            QStringLiteral("Options"), QStringLiteral("&Aide") }));
    EXPECT_EQ(frame->GetLanguageButton()->toolTip(), QStringLiteral("Langue"));
    EXPECT_EQ(frame->GetLanguageButton()->text(), QStringLiteral("Langue"));
    EXPECT_EQ(frame->GetCommandAction(32774)->text(), QStringLiteral("Page suivante"));
    EXPECT_EQ(PaneText(0), QStringLiteral("Prêt"));
    EXPECT_EQ(PaneText(1), QStringLiteral("Page :        "));
    EXPECT_EQ(PaneText(2), QStringLiteral("MAJ"));

    const int imageCount = static_cast<int>(frame->m_imageList.size());
    EXPECT_EQ(frame->GetLanguageButtonImage(), imageCount - 2);
    EXPECT_EQ(frame->GetLanguageButton()->icon().cacheKey(), frame->m_hIconFrench.cacheKey());

    const Shown next = OpenAndCancel();
    EXPECT_EQ(next.caption, QStringLiteral("Langue"));
    ASSERT_GE(next.selected, 0);
    EXPECT_EQ(next.items[static_cast<std::size_t>(next.selected)].second, 1036);
}

struct UnchangedCase {
    const char* name;
    int lcid; // the item chosen; -1 chooses none
    int codePage; // the code page in force afterwards
    const char* locale; // the C locale in force afterwards
};

void PrintTo(const UnchangedCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageWithoutLibrary : public LanguageTest, public testing::WithParamInterface<UnchangedCase> { };

TEST_P(LanguageWithoutLibrary, ChangesOnlyTheCLocale)
{
    const UnchangedCase& c = GetParam();
    const QStringList menus = MenuTitles(frame);
    const auto library = theApp.m_hResourceDll;
    const int image = frame->GetLanguageButtonImage();
    const QString pagePane = PaneText(1);
    Choose(c.lcid);
    EXPECT_EQ(theApp.m_hResourceDll, library);
    EXPECT_EQ(GetResourceHandle(), library);
    EXPECT_EQ(theApp.m_nLcid, 1033);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 1033u);
    EXPECT_EQ(MenuTitles(frame), menus);
    EXPECT_EQ(PaneText(1), pagePane);
    EXPECT_EQ(frame->GetLanguageButtonImage(), image);
    EXPECT_EQ(CtypeLocale(), c.locale);
    EXPECT_EQ(platform::CurrentCodePage(), c.codePage);
}

INSTANTIATE_TEST_SUITE_P(Choices, LanguageWithoutLibrary,
    testing::Values(UnchangedCase { "ChineseFolderWithoutLibrary", 2052, 936, "zh_CN.UTF-8" },
        UnchangedCase { "NothingSelected", -1, 1252, "C" }),
    [](const testing::TestParamInfo<UnchangedCase>& info) { return std::string(info.param.name); });

TEST_F(LanguageTest, ALanguageOutsideTheThreeSwitchesTextsButKeepsLocaleAndFlag)
{
    Choose(1036);
    const int image = frame->GetLanguageButtonImage();
    const auto locale = std::make_pair(CtypeLocale(), platform::CurrentCodePage());
    // The German folder holds the very file of the French one.
    Choose(1031);
    EXPECT_EQ(theApp.m_nLcid, 1031);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 1031u);
    EXPECT_EQ(MenuTitles(frame).value(0), QStringLiteral("Fichier"));
    EXPECT_EQ(frame->GetLanguageButtonImage(), image);
    EXPECT_EQ(std::make_pair(CtypeLocale(), platform::CurrentCodePage()), locale);
    // The file in force is still mapped: the next dialog opens from it.
    EXPECT_EQ(OpenAndCancel().caption, QStringLiteral("Langue"));
}

TEST_F(LanguageTest, TheLanguageInForceIsLoadedAgainAndWrittenAgain)
{
    const QStringList menus = MenuTitles(frame);
    const QMenu* firstMenu = frame->menuBar()->actions().value(0)->menu();
    const QString path = theApp.m_hResourceDll->Path();
    const int image = frame->GetLanguageButtonImage();
    ASSERT_EQ(WriteSetting(kLanguage, QStringLiteral("4321")), 1);
    Choose(1033);
    EXPECT_NE(frame->menuBar()->actions().value(0)->menu(), firstMenu) << "the menu was not rebuilt";
    EXPECT_EQ(MenuTitles(frame), menus);
    EXPECT_EQ(frame->GetLanguageButtonImage(), image);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 1033u);
    EXPECT_EQ(theApp.m_nLcid, 1033);
    // The library in force is still mapped: its texts and dialogs can be read.
    ASSERT_TRUE(theApp.m_hResourceDll);
    EXPECT_EQ(theApp.m_hResourceDll->Path(), path);
    EXPECT_EQ(LoadStringRes(32819), QStringLiteral("Choose the language of the program\nLanguage"));
    EXPECT_EQ(OpenAndCancel().caption, QStringLiteral("Language"));
}

TEST_F(LanguageTest, ALibraryWithoutItsMenuLeavesTheFrameAnEmptyMenu)
{
    Choose(1040);
    EXPECT_TRUE(frame->menuBar()->actions().isEmpty());
    EXPECT_EQ(theApp.m_nLcid, 1040);
    EXPECT_EQ(ReadSettingDword(kLanguage, 0), 1040u);
    // Its language dialog is broken too, so the dialog no longer opens.
    ASSERT_FALSE(LoadDialogRes(resid::IDD_SET_LANGUAGE));
    EXPECT_EQ(CDlgSetLanguage().DoModal(), -1);

    theApp.SetResourceLibrary(
        CResourceLibrary::Load(s_folder->Path() + QStringLiteral("1033/TandrelResourceDll.so")));
    theApp.m_nLcid = 1033;
    frame->LoadMenu128();
    frame->SetStatusIndicators();
    ASSERT_EQ(WriteSetting(kLanguage, QStringLiteral("1033")), 1);
    EXPECT_EQ(MenuTitles(frame).value(0), QStringLiteral("File"));
}

// A view that counts its paints.
class CountingView : public CView {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(LanguageTest, TheShownViewIsDrawnAgainWithTheNewTexts)
{
    CountingView* view = nullptr;
    CMultiDocTemplate* trend = theApp.GetFirstDocTemplate();
    trend->SetViewFactory([&view] { return view = new CountingView; });
    ASSERT_NE(trend->OpenDocumentFile(), nullptr);
    trend->SetViewFactory(CreateTrendView);
    ASSERT_NE(view, nullptr);
    QPointer<CountingView> watched(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched && watched->paints > 0; }, 2000));
    QTest::qWait(50);
    watched->paints = 0;

    Choose(1036);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched && watched->paints > 0; }, 2000));
    theApp.CloseAllDocuments();
}

// FillLanguageList over folders of its own: which names count as an LCID folder.
TEST_F(LanguageTest, OnlyFoldersWhoseLeadingNumberIsAKnownLcidAreListed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString path = other.path() + QLatin1Char('/');
    // 1110 and 3082 are languages beyond the three shipped; the toolkit knows no name for 1131.
    for (const char* name : { "1036 old", "4096", "0", "bldb", " 2052", "+1033x", "1110", "3082", "1131" })
        ASSERT_TRUE(QDir().mkpath(path + QString::fromUtf8(name)));
    QFile file(path + QStringLiteral("1031"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a file, not a folder
    file.close();

    const QString programFolder = theApp.ProgramFolder();
    theApp.SetProgramFolder(path);
    CDlgSetLanguage dialog;
    ASSERT_NE(dialog.m_comboLanguage, nullptr);
    EXPECT_EQ(dialog.FillLanguageList(), 1);
    const LanguageItems listed = Items(dialog.m_comboLanguage);

    CDlgSetLanguage missing;
    theApp.SetProgramFolder(path + QStringLiteral("absent/"));
    EXPECT_EQ(missing.FillLanguageList(), 0);
    EXPECT_EQ(missing.m_comboLanguage->count(), 0);
    theApp.SetProgramFolder(programFolder);

    EXPECT_EQ(listed,
        (LanguageItems { { QStringLiteral("中文(简体)"), 2052 }, { QStringLiteral("English"), 1033 },
            { QStringLiteral("Français"), 1036 }, { QStringLiteral("Galego"), 1110 },
            { QStringLiteral("Español de España"), 3082 } }));
}

} // namespace
