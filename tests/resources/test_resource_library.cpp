// The language library: loading by absolute path only, the resources it and the program's own
// copy carry, and the resource handle in force.
#include "app/messages.h"
#include "app/resource_library.h"
#include "resources/support_resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<const CResourceLibrary> English()
{
    static std::shared_ptr<const CResourceLibrary> library = CResourceLibrary::Load(EnglishLibraryPath());
    return library;
}

// Both copies of the English resources must agree on everything the program reads from either.
class BothCopies : public testing::TestWithParam<bool> {
protected:
    std::shared_ptr<const CResourceLibrary> Library() const
    {
        return GetParam() ? CResourceLibrary::Builtin() : English();
    }
    void SetUp() override { ASSERT_NE(Library(), nullptr) << EnglishLibraryPath().toStdString(); }
};

INSTANTIATE_TEST_SUITE_P(Resources, BothCopies, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Builtin" : "Library"; });

} // namespace

TEST(ResourceLibraryLoad, LoadsTheEnglishLibraryByAbsolutePath)
{
    std::unique_ptr<CResourceLibrary> library = CResourceLibrary::Load(EnglishLibraryPath());
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->IsBuiltin());
    EXPECT_EQ(library->Path(), EnglishLibraryPath());
    EXPECT_EQ(library->LoadString(167), QStringLiteral("You have Run one"));
}

TEST(ResourceLibraryLoad, RefusesWhatIsNotAnAbsolutePathToOneOfOurLibraries)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString textFile = folder.filePath(QStringLiteral("TandrelResourceDll.so"));
    {
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a shared library\n");
    }
    const QString cases[] = {
        QStringLiteral("TandrelResourceDll.so"), // bare name: would go through the search path
        QStringLiteral("1033/TandrelResourceDll.so"), // relative to the working folder
        QString(),
        textFile, // not a library
        folder.filePath(QStringLiteral("missing.so")), // no such file
        folder.path(), // a folder
        WrongVersionLibraryPath(), // another format version
    };
    // From the program folder, the system's loader would find the relative path.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(ProgramDir()));
    for (const QString& path : cases)
        EXPECT_EQ(CResourceLibrary::Load(path), nullptr) << path.toStdString();
    QDir::setCurrent(working);
    ASSERT_TRUE(QFile::exists(WrongVersionLibraryPath())); // the refusal above is the version's
}

TEST(ResourceLibraryLoad, CopiesOutliveTheLibrary)
{
    QString text;
    QImage tile;
    std::optional<DialogTemplate> dialog;
    {
        std::unique_ptr<CResourceLibrary> library = CResourceLibrary::Load(EnglishLibraryPath());
        ASSERT_NE(library, nullptr);
        text = library->LoadString(124);
        tile = library->LoadBitmap(resid::IDB_BACKGROUND);
        dialog = library->LoadDialog(127);
    }
    EXPECT_EQ(text, QStringLiteral("No Connected, please connect device!"));
    EXPECT_EQ(tile.size(), QSize(100, 100));
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->caption, QStringLiteral("New Data Capture"));
}

TEST(ResourceHandle, IsTheBuiltinCopyUntilALibraryIsSet)
{
    SetResourceHandle(nullptr);
    EXPECT_TRUE(GetResourceHandle()->IsBuiltin());
    EXPECT_FALSE(LoadDialogRes(resid::IDD_SET_LANGUAGE).has_value());

    SetResourceHandle(CResourceLibrary::Load(EnglishLibraryPath()));
    EXPECT_FALSE(GetResourceHandle()->IsBuiltin());
    EXPECT_TRUE(LoadDialogRes(resid::IDD_SET_LANGUAGE).has_value());
    EXPECT_EQ(LoadStringRes(168), QStringLiteral("CONNECT SUCCEED"));

    // A caller's reference keeps the library loaded after the handle moves on.
    std::shared_ptr<const CResourceLibrary> held = GetResourceHandle();
    SetResourceHandle(nullptr);
    EXPECT_TRUE(GetResourceHandle()->IsBuiltin());
    EXPECT_EQ(held->LoadString(126), QStringLiteral("Done"));
}

TEST_P(BothCopies, StringsByIdAndEmptyTextForAMissingId)
{
    const std::pair<int, const char*> cases[] = {
        { 128, "Tandrel" },
        { 167, "You have Run one" },
        { 119, "Can't find right COM or the device is power off !" },
        { 146, "total" },
        { 147, "Groups" },
        { 165, "Field must be 60 or less characters in length!" },
        { 177, "Name :" },
        { 178, "Gender : " }, // the trailing blank is part of the text
        { 152, "SpO2       (20% per division)" },
        { 57600, "New data capture\nNew data capture" },
        { 59140, "Page:          " },
        { 59144, "Please input a num which is between 1 and" },
        { 59147, "Error ! The SpO2 high value must large than low value !" },
        { 1, "" },
        { 99999, "" },
        { -5, "" },
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(Library()->LoadString(id), QString::fromUtf8(text)) << id;
}

TEST_P(BothCopies, EveryToolbarCommandHasATooltip)
{
    const std::optional<ToolbarResource> toolbar = Library()->LoadToolbar(resid::IDR_MAINFRAME);
    ASSERT_TRUE(toolbar.has_value());
    for (int command : toolbar->buttons) {
        if (command != 0) {
            EXPECT_FALSE(CommandTooltip(Library()->LoadString(command)).isEmpty()) << command;
        }
    }
    EXPECT_FALSE(CommandTooltip(Library()->LoadString(cmd::ID_SET_LANGUAGE)).isEmpty());
    EXPECT_EQ(CommandTooltip(Library()->LoadString(57600)), QStringLiteral("New data capture"));
    EXPECT_EQ(CommandPrompt(Library()->LoadString(57600)), QStringLiteral("New data capture"));
}

TEST_P(BothCopies, ToolbarButtonsInOrderWithOneImageEach)
{
    const std::optional<ToolbarResource> toolbar = Library()->LoadToolbar(resid::IDR_MAINFRAME);
    ASSERT_TRUE(toolbar.has_value());
    EXPECT_EQ(toolbar->buttons, (std::vector<int> { 57600, 32786, 32813, 57607, 0, 32773, 32774, 57664 }));
    EXPECT_EQ(toolbar->ButtonImage(0).size(), QSize(16, 15));
    EXPECT_FALSE(toolbar->ButtonImage(6).isNull());
    EXPECT_TRUE(toolbar->ButtonImage(7).isNull()); // seven images for seven buttons
    EXPECT_TRUE(toolbar->ButtonImage(-1).isNull());
}

TEST_P(BothCopies, AcceleratorsOpenAndSaveTheRecordingNotTheEmptyDocument)
{
    const std::optional<std::vector<AcceleratorEntry>> table
        = Library()->LoadAccelerators(resid::IDR_MAINFRAME);
    ASSERT_TRUE(table.has_value());
    const auto commandOf = [&](const char* keys) {
        for (const AcceleratorEntry& entry : *table) {
            if (entry.keys == QKeySequence(QString::fromLatin1(keys)))
                return entry.commandId;
        }
        return 0;
    };
    EXPECT_EQ(commandOf("Ctrl+N"), 57600);
    EXPECT_EQ(commandOf("Ctrl+O"), 32786);
    EXPECT_EQ(commandOf("Ctrl+S"), 32803);
    EXPECT_EQ(commandOf("Ctrl+P"), 57607);
    EXPECT_EQ(commandOf("Shift+Ins"), 57637);
    EXPECT_EQ(commandOf("Shift+F6"), 57681);
    for (const AcceleratorEntry& entry : *table) {
        EXPECT_NE(entry.commandId, 57601);
        EXPECT_NE(entry.commandId, 57603);
    }
}

TEST_P(BothCopies, EveryDialogTemplateWithItsCaptionAndSize)
{
    struct Expected {
        int id;
        const char* caption;
        int cx;
        int cy;
        int controls;
    };
    const Expected cases[] = {
        { 100, "About Tandrel", 235, 62, 5 },
        { 127, "New Data Capture", 279, 263, 13 },
        { 132, "Edit patient information", 400, 244, 25 },
        { 134, "Open other ID data", 263, 180, 3 },
        { 139, "Modify Title", 293, 94, 4 },
        { 141, "", 240, 135, 1 },
        { 149, "Analysis setup", 245, 170, 20 },
        { 151, "Unit setup", 170, 90, 5 },
        { 211, "Delete Data", 182, 83, 6 },
        { 212, "Set Date And Time", 150, 145, 11 },
        { 216, "", 281, 74, 3 },
        { 218, "", 187, 52, 2 },
        { 224, "Set Step", 188, 66, 5 },
    };
    for (const Expected& expected : cases) {
        const std::optional<DialogTemplate> dialog = Library()->LoadDialog(expected.id);
        ASSERT_TRUE(dialog.has_value()) << expected.id;
        EXPECT_EQ(dialog->caption, QString::fromUtf8(expected.caption)) << expected.id;
        EXPECT_EQ(QSize(dialog->cx, dialog->cy), QSize(expected.cx, expected.cy)) << expected.id;
        EXPECT_EQ(static_cast<int>(dialog->controls.size()), expected.controls) << expected.id;
        for (const DialogControl& control : dialog->controls) {
            if (control.className == QLatin1String(dlgclass::kComboBox))
                continue; // a combo box's height includes its drop-down list
            EXPECT_LE(control.x + control.cx, dialog->cx + 1) << expected.id << " control " << control.id;
            EXPECT_LE(control.y + control.cy, dialog->cy + 1) << expected.id << " control " << control.id;
        }
    }
}

TEST_P(BothCopies, CaptureDialogKeepsItsLayout)
{
    const std::optional<DialogTemplate> dialog = Library()->LoadDialog(127);
    ASSERT_TRUE(dialog.has_value());
    const DialogControl* start = dialog->FindControl(1002);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(QRect(start->x, start->y, start->cx, start->cy), QRect(7, 170, 46, 14));
    const DialogControl* fold = dialog->FindControl(1035);
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->y, 202);
    const DialogControl* extend = dialog->FindControl(4);
    ASSERT_NE(extend, nullptr);
    EXPECT_TRUE(extend->Has(dlgstyle::kHidden) && extend->Has(dlgstyle::kDisabled));
    EXPECT_TRUE(dialog->FindControl(1005)->Has(dlgstyle::kDisabled));
    EXPECT_TRUE(dialog->FindControl(1037)->Has(dlgstyle::kSort));
}

TEST_P(BothCopies, BackgroundTileSplashAndAboutBitmaps)
{
    EXPECT_EQ(Library()->LoadBitmap(resid::IDB_BACKGROUND).size(), QSize(100, 100));
    EXPECT_FALSE(Library()->LoadBitmap(resid::IDB_SPLASH).isNull());
    EXPECT_FALSE(Library()->LoadBitmap(resid::IDB_ABOUT).isNull());
    EXPECT_FALSE(Library()->LoadIcon(resid::IDR_MAINFRAME).isNull());
    EXPECT_TRUE(Library()->LoadBitmap(4711).isNull());
}

TEST(BuiltinCopy, LacksTheLanguageDialogAndTheFlags)
{
    std::shared_ptr<const CResourceLibrary> builtin = CResourceLibrary::Builtin();
    ASSERT_NE(English(), nullptr);
    EXPECT_FALSE(builtin->LoadDialog(resid::IDD_SET_LANGUAGE).has_value());
    EXPECT_TRUE(English()->LoadDialog(resid::IDD_SET_LANGUAGE).has_value());
    for (int flag : { resid::IDI_FLAG_ENGLISH, resid::IDI_FLAG_FRENCH, resid::IDI_FLAG_CHINESE }) {
        EXPECT_TRUE(builtin->LoadIconImage(flag).isNull()) << flag;
        EXPECT_EQ(English()->LoadIconImage(flag).size(), QSize(16, 16)) << flag;
    }
}

TEST(LanguageDialog, HasTheLanguageComboAndBothButtons)
{
    ASSERT_NE(English(), nullptr);
    const std::optional<DialogTemplate> dialog = English()->LoadDialog(resid::IDD_SET_LANGUAGE);
    ASSERT_TRUE(dialog.has_value());
    ASSERT_NE(dialog->FindControl(1001), nullptr);
    EXPECT_EQ(dialog->FindControl(1001)->className, QStringLiteral("ComboBox"));
    EXPECT_NE(dialog->FindControl(1), nullptr);
    EXPECT_NE(dialog->FindControl(2), nullptr);
}

namespace {

struct MenuLine {
    QString popup;
    QString text;
    int id;
    bool operator==(const MenuLine&) const = default;
};

std::vector<MenuLine> CommandLines(const MenuResource& menu)
{
    std::vector<MenuLine> lines;
    for (const MenuItem& popup : menu.items) {
        for (const MenuItem& item : popup.children) {
            if (!item.separator)
                lines.push_back({ popup.text, item.text, item.commandId });
        }
    }
    return lines;
}

void PrintTo(const MenuLine& line, std::ostream* out)
{
    *out << line.popup.toStdString() << ": " << line.text.toStdString() << " " << line.id;
}

const std::vector<MenuLine> kMainMenu = {
    { "File", "NewDataCapture (&N)\tCtrl+N", 57600 },
    { "File", "Find bluetooth radio", 32813 },
    { "File", "Open Other ID Data", 32775 },
    { "File", "Save Data(&S)...", 32803 },
    { "File", "Open Saved Data(&O)...\tCtrl+O", 32786 },
    { "File", "Check out the SpO2 event time...", 32818 },
    { "File", "Close", 32779 },
    { "File", "PrintPreView", 57609 },
    { "File", "Print", 57607 },
    { "File", "Exit(&X)", 57665 },
    { "Edit", "Patient Info", 32784 },
    { "Edit", "Patient Title", 32785 },
    { "Mode", "Trend", 32776 },
    { "Mode", "Table", 32777 },
    { "Mode", "Analysis", 32810 },
    { "Options", "Roll Step", 32801 },
    { "Options", "Analysis Setup", 32811 },
    { "Options", "Unit Setup", 32817 },
    { "About(&A)", "About \t(&A)...", 57664 },
};

} // namespace

TEST(MainMenu, TheProgramsOwnMenuHasExactlyTheMainFrameCommands)
{
    const std::optional<MenuResource> menu = CResourceLibrary::Builtin()->LoadMenu(resid::IDR_MAINFRAME);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->items.size(), 5u);
    for (const MenuItem& popup : menu->items)
        EXPECT_TRUE(popup.popup);
    EXPECT_EQ(CommandLines(*menu), kMainMenu);
}

TEST(MainMenu, TheLibraryAddsTheUserManual)
{
    ASSERT_NE(English(), nullptr);
    const std::optional<MenuResource> menu = English()->LoadMenu(resid::IDR_MAINFRAME);
    ASSERT_TRUE(menu.has_value());
    std::vector<MenuLine> expected = kMainMenu;
    expected.insert(expected.end() - 1, MenuLine { "About(&A)", "User Manual(&H)\tF1", cmd::ID_HELP });
    EXPECT_EQ(CommandLines(*menu), expected);
}

TEST(Manual, TheEnglishManualIsAPdf)
{
    QFile manual(ProgramDir() + QStringLiteral("/1033/Manual.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QByteArray bytes = manual.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_GT(bytes.size(), 2000);
}

TEST(BrokenLibrary, EveryBrokenResourceReadsAsMissing)
{
    std::unique_ptr<CResourceLibrary> library = CResourceLibrary::Load(MalformedLibraryPath());
    ASSERT_NE(library, nullptr) << MalformedLibraryPath().toStdString();
    EXPECT_TRUE(library->LoadString(1).isEmpty()); // claims an absurd size
    EXPECT_FALSE(library->LoadString(2).isEmpty()); // bad UTF-8 still reads, with replacement characters
    for (int menu : { 128, 129, 130, 131 })
        EXPECT_FALSE(library->LoadMenu(menu).has_value()) << menu;
    for (int table : { 128, 129 })
        EXPECT_FALSE(library->LoadAccelerators(table).has_value()) << table;
    for (int toolbar : { 128, 129 })
        EXPECT_FALSE(library->LoadToolbar(toolbar).has_value()) << toolbar;
    for (int dialog : { 100, 101, 102, 103, 104 })
        EXPECT_FALSE(library->LoadDialog(dialog).has_value()) << dialog;
    EXPECT_TRUE(library->LoadDialog(110).has_value());
    EXPECT_TRUE(library->LoadBitmap(131).isNull());
    EXPECT_TRUE(library->LoadIcon(227).isNull());
}
