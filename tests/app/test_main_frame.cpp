#include "app/document.h"
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/messages.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/view.h"
#include "capture/device_identity.h"
#include "platform/device_monitor.h"
#include "test_startup_support.h"
#include "views/views.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

using namespace test_support;

namespace {

// One started application for the whole program: creating the frame holds the splash a second.
class MainFrameTest : public StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        frame->OnCloseData();
        QApplication::processEvents();
        s_messages->texts.clear();
        g_bSerialLink = 1;
        SetCaptureDialogRunner([this] { ++captureDialogs; });
    }
    void TearDown() override
    {
        SetCaptureDialogRunner({});
        frame->OnCloseData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QMenu* Popup(const QString& title) const
    {
        for (QAction* top : frame->menuBar()->actions()) {
            if (top->menu() && top->text() == title)
                return top->menu();
        }
        return nullptr;
    }

    // The enabled state of a command as its menu shows it when the popup opens.
    bool MenuEnabled(const QString& popupTitle, int commandId) const
    {
        QMenu* popup = Popup(popupTitle);
        EXPECT_NE(popup, nullptr) << popupTitle.toStdString();
        if (!popup)
            return false;
        popup->popup(QPoint(0, 0));
        bool enabled = false;
        bool found = false;
        for (QAction* item : popup->actions()) {
            if (item->data().toInt() == commandId) {
                enabled = item->isEnabled();
                found = true;
            }
        }
        popup->hide();
        EXPECT_TRUE(found) << commandId;
        return enabled;
    }

    QString PagePane() const { return frame->GetStatusPane(1)->text(); }

    CMainFrame* frame = nullptr;
    int captureDialogs = 0;
};

const QString kPage = QStringLiteral("Page:          ");

struct MenuState {
    const char* popup;
    int commandId;
    bool enabled;
};

TEST_F(MainFrameTest, AfterStartOnlyTheCommandsThatNeedNothingAreEnabled)
{
    const MenuState expected[] = {
        { "File", cmd::ID_FILE_NEW, true },
        { "File", cmd::ID_FIND_BLUETOOTH, true },
        { "File", cmd::ID_OPEN_OTHER_ID, false },
        { "File", cmd::ID_SAVE_DATA, false },
        { "File", cmd::ID_OPEN_SAVED_DATA, true },
        { "File", cmd::ID_EVENT_REPORT, false },
        { "File", cmd::ID_CLOSE_DATA, false },
        { "File", cmd::ID_FILE_PRINT_PREVIEW, false },
        { "File", cmd::ID_FILE_PRINT, false },
        { "File", cmd::ID_APP_EXIT, true },
        { "Edit", cmd::ID_PATIENT_INFO, false },
        { "Edit", cmd::ID_PATIENT_TITLE, false },
        { "Mode", cmd::ID_MODE_TREND, false },
        { "Mode", cmd::ID_MODE_TABLE, false },
        { "Mode", cmd::ID_MODE_ANALYSIS, false },
        { "Options", cmd::ID_ROLL_STEP, false },
        { "Options", cmd::ID_ANALYSIS_SETUP, true },
        { "Options", cmd::ID_UNIT_SETUP, true },
        { "About(&A)", cmd::ID_APP_ABOUT, true },
    };
    for (const MenuState& state : expected)
        EXPECT_EQ(MenuEnabled(QString::fromLatin1(state.popup), state.commandId), state.enabled)
            << state.commandId;
    // The toolbar-only commands follow the same rules.
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_PAGE_UP)->isEnabled());
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_PAGE_DOWN)->isEnabled());
    EXPECT_TRUE(frame->GetCommandAction(cmd::ID_SET_LANGUAGE)->isEnabled());
}

struct ModeCase {
    int mode;
    bool trend, table, analysis;
};

class MainFrameModeTest : public MainFrameTest, public testing::WithParamInterface<ModeCase> { };

TEST_P(MainFrameModeTest, ModeMenuOffersTheOtherTwoModes)
{
    const ModeCase& c = GetParam();
    frame->m_bNoData = 0;
    frame->m_bNoOtherIds = 0;
    frame->OnModeTrend(); // as a capture's Done shows a recording
    if (c.mode != 1)
        frame->OnCommand(c.mode == 2 ? cmd::ID_MODE_TABLE : cmd::ID_MODE_ANALYSIS);
    ASSERT_EQ(frame->m_nDisplayMode, c.mode);
    EXPECT_EQ(MenuEnabled(QStringLiteral("Mode"), cmd::ID_MODE_TREND), c.trend);
    EXPECT_EQ(MenuEnabled(QStringLiteral("Mode"), cmd::ID_MODE_TABLE), c.table);
    EXPECT_EQ(MenuEnabled(QStringLiteral("Mode"), cmd::ID_MODE_ANALYSIS), c.analysis);
    for (int dataCommand : { cmd::ID_SAVE_DATA, cmd::ID_EVENT_REPORT, cmd::ID_CLOSE_DATA })
        EXPECT_TRUE(MenuEnabled(QStringLiteral("File"), dataCommand)) << dataCommand;
    EXPECT_TRUE(MenuEnabled(QStringLiteral("File"), cmd::ID_OPEN_OTHER_ID));
    EXPECT_TRUE(MenuEnabled(QStringLiteral("Edit"), cmd::ID_PATIENT_INFO));
}

INSTANTIATE_TEST_SUITE_P(Modes, MainFrameModeTest,
    testing::Values(ModeCase { 1, false, true, true }, ModeCase { 2, true, false, true },
        ModeCase { 3, true, true, false }));

struct TemplateCase {
    int command;
    int mode;
    bool firstTemplate;
};

class MainFrameTemplateTest : public MainFrameTest, public testing::WithParamInterface<TemplateCase> { };

TEST_P(MainFrameTemplateTest, ModeCommandOpensOneDocumentThroughItsTemplateAtPageZero)
{
    const TemplateCase& c = GetParam();
    frame->m_bNoData = 0;
    frame->OnModeTrend(); // a document is shown before the switch
    frame->OnModeTable();
    g_nCurPage = 7;
    g_nTableRowIndex = 300;
    frame->GetStatusPane(1)->setText(QStringLiteral("stale"));

    switch (c.command) {
    case cmd::ID_MODE_TREND:
        frame->OnModeTrend();
        break;
    case cmd::ID_MODE_TABLE:
        frame->OnModeTable();
        break;
    default:
        frame->OnModeAnalysis();
        break;
    }
    EXPECT_EQ(frame->m_nDisplayMode, c.mode);
    EXPECT_EQ(theApp.GetFirstDocTemplate()->GetDocuments().size(), c.firstTemplate ? 1u : 0u);
    EXPECT_EQ(theApp.GetLastDocTemplate()->GetDocuments().size(), c.firstTemplate ? 0u : 1u);
    ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(g_nTableRowIndex, 0);
    EXPECT_TRUE(frame->windowState().testFlag(Qt::WindowMaximized));
    QApplication::processEvents(); // the posted UM_PAGE_INFO (0, 0)
    EXPECT_TRUE(PagePane().startsWith(kPage));
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().front()->isMaximized());
}

INSTANTIATE_TEST_SUITE_P(Commands, MainFrameTemplateTest,
    testing::Values(TemplateCase { cmd::ID_MODE_TREND, 1, true },
        TemplateCase { cmd::ID_MODE_TABLE, 2, false }, TemplateCase { cmd::ID_MODE_ANALYSIS, 3, false }));

// The frame's title is its own (string 128), followed by the shown document's title when it has
// one; every view fills the frame, so the document's title stands in brackets.
TEST_F(MainFrameTest, TitleAddsTheShownDocumentsTitle)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tandrel"));
    frame->m_bNoData = 0;
    for (int command : { cmd::ID_MODE_TREND, cmd::ID_MODE_TABLE, cmd::ID_MODE_ANALYSIS }) {
        frame->OnModeTrend();
        if (command != cmd::ID_MODE_TREND)
            frame->OnCommand(command);
        ASSERT_NE(frame->GetActiveDocument(), nullptr) << command;
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tandrel")) << command; // a new document has no title
        frame->GetActiveDocument()->SetTitle(QStringLiteral("Night of 21 July"));
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tandrel - [Night of 21 July]")) << command;
    }
    frame->OnModeTable(); // a new document again
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tandrel"));
    frame->GetActiveDocument()->SetTitle(QStringLiteral("x"));
    frame->OnCloseData();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tandrel"));
}

TEST_F(MainFrameTest, TableViewIsCreatedWithTheNewModeAlreadySet)
{
    std::vector<int> modesSeen;
    CMultiDocTemplate* table = theApp.GetLastDocTemplate();
    table->SetViewFactory([&] {
        modesSeen.push_back(AfxGetMainWnd()->m_nDisplayMode);
        return new CView;
    });
    frame->m_bNoData = 0;
    frame->OnModeTrend();
    frame->OnModeTable();
    frame->OnModeAnalysis();
    table->SetViewFactory(CreateTableView);
    EXPECT_EQ(modesSeen, (std::vector<int> { 2, 3 }));
}

TEST_F(MainFrameTest, CloseShowsNothingGreysTheDataAndClearsThePagePane)
{
    frame->m_bNoData = 0;
    frame->m_bNoOtherIds = 0;
    g_nSampleCount = 10;
    frame->OnModeTable();
    frame->OnPageInfo(1, 4);
    frame->OnCommand(cmd::ID_CLOSE_DATA);
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(frame->m_bNoData, 1);
    EXPECT_EQ(frame->m_bNoOtherIds, 1);
    EXPECT_EQ(frame->m_nDisplayMode, 0);
    EXPECT_EQ(g_nSampleCount, 10); // the recording stays in the store
    QApplication::processEvents();
    EXPECT_EQ(PagePane(), kPage);
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_SAVE_DATA)->isEnabled());
    g_nSampleCount = 0;
}

// A view with a print handler only.
class PrintOnlyView : public CView {
public:
    bool HasCommand(int commandId) const override { return commandId == cmd::ID_FILE_PRINT; }
    void OnCommand(int commandId) override { received.push_back(commandId); }
    std::vector<int> received;
};

TEST_F(MainFrameTest, ViewCommandsFollowTheActiveViewsHandlers)
{
    auto* child = new CChildFrame;
    auto* view = new PrintOnlyView;
    child->setWidget(view);
    frame->GetMdiClient()->addSubWindow(child);
    child->show();
    frame->GetMdiClient()->setActiveSubWindow(child);
    frame->UpdateCommandStates();

    EXPECT_TRUE(MenuEnabled(QStringLiteral("File"), cmd::ID_FILE_PRINT));
    EXPECT_FALSE(MenuEnabled(QStringLiteral("File"), cmd::ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(MenuEnabled(QStringLiteral("Options"), cmd::ID_ROLL_STEP));
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_PAGE_UP)->isEnabled());
    frame->OnCommand(cmd::ID_FILE_PRINT);
    frame->OnCommand(cmd::ID_ROLL_STEP);
    EXPECT_EQ(view->received, std::vector<int> { cmd::ID_FILE_PRINT });
    delete child;
}

TEST_F(MainFrameTest, PagePaneShowsThePageAndCountAfterItsWord)
{
    const struct {
        long long page, count;
        const char* suffix;
    } cases[] = { { 0, 0, "" }, { 0, 5, "1/5 " }, { 2, 10, "3/10 " }, { 3, -1, "" } };
    for (const auto& c : cases) {
        frame->OnPageInfo(c.page, c.count);
        EXPECT_EQ(PagePane(), kPage + QString::fromLatin1(c.suffix)) << c.page << "/" << c.count;
    }
    PostWindowMessage(frame, UM_PAGE_INFO, 4, 9);
    QApplication::processEvents();
    EXPECT_EQ(PagePane(), kPage + QStringLiteral("5/9 "));
}

TEST_F(MainFrameTest, StatusBarHasTheFivePanes)
{
    ASSERT_NE(frame->GetStatusPane(4), nullptr);
    EXPECT_EQ(frame->GetStatusPane(5), nullptr);
    EXPECT_EQ(frame->GetStatusPane(0)->text(), QStringLiteral("Ready"));
    EXPECT_EQ(frame->GetStatusPane(2)->text(), QStringLiteral("CAP"));
    EXPECT_EQ(frame->GetStatusPane(3)->text(), QStringLiteral("NUM"));
    EXPECT_EQ(frame->GetStatusPane(4)->text(), QStringLiteral("SCRL"));
    EXPECT_EQ(PagePane(), kPage);
    EXPECT_GE(frame->GetStatusPane(1)->width(), kPagePaneWidth);
}

TEST_F(MainFrameTest, ToolbarHoldsTheButtonsWithTheLanguageButtonBeforeAbout)
{
    std::vector<int> buttons;
    for (QAction* action : frame->GetToolBar()->actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toInt());
    const std::vector<int> expected = { cmd::ID_FILE_NEW, cmd::ID_OPEN_SAVED_DATA, cmd::ID_FIND_BLUETOOTH,
        cmd::ID_FILE_PRINT, 0, cmd::ID_PAGE_UP, cmd::ID_PAGE_DOWN, cmd::ID_SET_LANGUAGE, cmd::ID_APP_ABOUT };
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(frame->GetCommandAction(cmd::ID_FILE_NEW)->toolTip(), QStringLiteral("New data capture"));
    // Seven toolbar images, then the three flags; English shows the first flag.
    EXPECT_EQ(frame->m_imageList.size(), 10);
    EXPECT_EQ(frame->GetLanguageButtonImage(), 7);
}

TEST_F(MainFrameTest, RightClickOnAnEmptyPartOfTheToolbarOrMenuBarShowsNoMenu)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    for (QWidget* bar :
        { static_cast<QWidget*>(frame->GetToolBar()), static_cast<QWidget*>(frame->menuBar()) }) {
        const QPoint empty(bar->width() - 4, bar->height() / 2);
        ASSERT_EQ(qobject_cast<QAbstractButton*>(bar->childAt(empty)), nullptr) << "a button is there";
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, empty, bar->mapToGlobal(empty));
        QApplication::sendEvent(bar, &rightClick);
        QApplication::processEvents();
        QWidget* shown = QApplication::activePopupWidget();
        EXPECT_EQ(shown, nullptr) << bar->metaObject()->className();
        if (shown)
            shown->close();
    }
}

TEST_F(MainFrameTest, LanguageButtonImageFollowsTheLcid)
{
    const struct {
        int lcid;
        int image;
    } cases[] = { { 1036, 8 }, { 2052, 9 }, { 1033, 7 }, { 1031, 7 } }; // another LCID keeps the image
    for (const auto& c : cases) {
        frame->SetLanguageButtonImage(c.lcid);
        EXPECT_EQ(frame->GetLanguageButtonImage(), c.image) << c.lcid;
        EXPECT_EQ(frame->GetLanguageButton()->icon().cacheKey(), frame->m_imageList[c.image].cacheKey());
    }
    EXPECT_EQ(CMainFrame::LanguageImageIndex(1033, 2), -1); // too few images: the image stays
    EXPECT_EQ(CMainFrame::LanguageImageIndex(4096, 10), -1);
}

TEST_F(MainFrameTest, ShortcutsComeFromTheAcceleratorTable)
{
    EXPECT_TRUE(frame->GetCommandAction(cmd::ID_FILE_NEW)
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+N"))));
    EXPECT_TRUE(frame->GetCommandAction(cmd::ID_OPEN_SAVED_DATA)
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+O"))));
    EXPECT_TRUE(frame->GetCommandAction(cmd::ID_SAVE_DATA)
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_TRUE(frame->GetCommandAction(cmd::ID_FILE_PRINT)
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+P"))));
    // Ctrl+S saves only while a recording is shown.
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_SAVE_DATA)->isEnabled());

    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->windowHandle(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(captureDialogs, 1);
}

TEST_F(MainFrameTest, MenuBarFollowsMenu128)
{
    QStringList popups;
    for (QAction* top : frame->menuBar()->actions())
        popups.append(top->text());
    EXPECT_EQ(popups, (QStringList { "File", "Edit", "Mode", "Options", "About(&A)" }));
    QStringList fileItems;
    for (QAction* item : Popup(QStringLiteral("File"))->actions())
        fileItems.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    const QStringList expected { "NewDataCapture (&N)\tCtrl+N", "Find bluetooth radio", "Open Other ID Data",
        "-", "Save Data(&S)...", "Open Saved Data(&O)...\tCtrl+O", "Check out the SpO2 event time...",
        "Close", "-", "PrintPreView", "Print", "-", "Exit(&X)" };
    EXPECT_EQ(fileItems, expected);
    // The toolbar's images stay on the toolbar: menu items show their texts alone.
    for (QAction* item : Popup(QStringLiteral("File"))->actions())
        EXPECT_TRUE(item->isSeparator() || !item->isIconVisibleInMenu()) << item->text().toStdString();
    EXPECT_FALSE(frame->GetCommandAction(cmd::ID_FILE_NEW)->icon().isNull());
    EXPECT_EQ(Popup(QStringLiteral("File"))->actions().front()->objectName(), QStringLiteral("57600"));
}

TEST_F(MainFrameTest, F1OpensTheManualOfTheLanguageInForce)
{
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->windowHandle(), Qt::Key_F1);
    EXPECT_TRUE(s_messages->Saw(QStringLiteral("Can't open file"))); // the test folder has no manual
}

TEST_F(MainFrameTest, SizingKeepsTheOppositeEdgeInPlace)
{
    const struct {
        int edge;
        QRect dragged, expected;
    } cases[] = {
        { WMSZ_LEFT, QRect(300, 0, 900, 800), QRect(176, 0, 1024, 800) },
        { WMSZ_RIGHT, QRect(100, 0, 900, 800), QRect(100, 0, 1024, 800) },
        { WMSZ_TOP, QRect(0, 200, 1100, 700), QRect(0, 132, 1100, 768) },
        { WMSZ_BOTTOM, QRect(0, 50, 1100, 700), QRect(0, 50, 1100, 768) },
        { WMSZ_TOPLEFT, QRect(300, 200, 900, 700), QRect(176, 132, 1024, 768) },
        { WMSZ_TOPRIGHT, QRect(100, 200, 900, 700), QRect(100, 132, 1024, 768) },
        { WMSZ_BOTTOMLEFT, QRect(300, 50, 900, 700), QRect(176, 50, 1024, 768) },
        { WMSZ_BOTTOMRIGHT, QRect(100, 50, 900, 700), QRect(100, 50, 1024, 768) },
        { WMSZ_LEFT, QRect(10, 20, 1100, 800), QRect(10, 20, 1100, 800) }, // large enough: unchanged
    };
    for (const auto& c : cases) {
        QRect rect = c.dragged;
        CMainFrame::OnSizing(c.edge, rect);
        EXPECT_EQ(rect, c.expected) << c.edge;
    }
    // The whole window, decoration included, is at least 1024 x 768 where the screen has room.
    const QSize available = frame->screen()->availableGeometry().size();
    const QMargins decoration = frame->windowHandle()->frameMargins();
    const QSize whole = frame->minimumSize()
        + QSize(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
    EXPECT_EQ(whole, QSize(kMinFrameWidth, kMinFrameHeight).boundedTo(available));
}

TEST(MainFrameMinimum, WholeWindowAtLeast1024By768ButInsideTheScreen)
{
    const QMargins decoration(4, 24, 4, 4); // 8 wide, 28 high
    const struct {
        QSize available, expected;
    } cases[] = {
        { QSize(1920, 1080), QSize(1016, 740) }, // the whole window is 1024 x 768
        { QSize(1024, 740), QSize(1016, 712) }, // 1024 x 768 with a 28-pixel panel: fits, maximised
        { QSize(800, 600), QSize(792, 572) }, // the warned small screen
        { QSize(), QSize(1016, 740) }, // no screen known
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::MinimumClientSize(c.available, decoration), c.expected) << c.available.width();
    EXPECT_EQ(CMainFrame::MinimumClientSize(QSize(1920, 1080), QMargins()), QSize(1024, 768));
}

TEST_F(MainFrameTest, DeviceArrivalOpensNewDataCaptureOnlyOnTheSerialLink)
{
    platform::DeviceMonitor* monitor = frame->GetDeviceMonitor();
    ASSERT_NE(monitor, nullptr);
    platform::DeviceProperties port { { "ACTION", "add" }, { "SUBSYSTEM", "tty" },
        { "DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0" },
        { "DEVNAME", "/dev/ttyUSB0" } };
    monitor->HandleEvent(port);
    EXPECT_EQ(captureDialogs, 1);
    port["ACTION"] = "remove";
    monitor->HandleEvent(port);
    EXPECT_EQ(captureDialogs, 1);
    monitor->HandleEvent({ { "ACTION", "add" }, { "SUBSYSTEM", "block" }, { "DEVTYPE", "disk" },
        { "DEVPATH", "/devices/virtual/block/loop0" } });
    EXPECT_EQ(captureDialogs, 1) << "a loop device is no arrival";
    g_bSerialLink = 0;
    frame->OnDeviceChange(DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(captureDialogs, 1);
    g_bSerialLink = 1;
    frame->OnDeviceChange(0x8004, 0); // removal complete
    EXPECT_EQ(captureDialogs, 1);
}

TEST_F(MainFrameTest, DisplayChangeWarnsBelow1024By768)
{
    const QString warning = QStringLiteral("The Reslution is to small to run the program!");
    const struct {
        unsigned width, height;
        bool warns;
    } cases[] = { { 1024, 768, false }, { 1023, 768, true }, { 1024, 767, true }, { 1920, 1080, false } };
    for (const auto& c : cases) {
        s_messages->texts.clear();
        frame->OnDisplayChange(32, (c.height << 16) | c.width);
        EXPECT_EQ(s_messages->Saw(warning), c.warns) << c.width << "x" << c.height;
    }
    // A change of the screen's geometry reaches the same check.
    QScreen* screen = frame->windowHandle()->screen();
    ASSERT_NE(screen, nullptr);
    s_messages->texts.clear();
    emit screen->geometryChanged(QRect(0, 0, 800, 600));
    EXPECT_TRUE(s_messages->Saw(warning));
}

PatientRecord NamedRecord(int id, const char* name)
{
    PatientRecord record;
    std::memset(&record, 0, sizeof record);
    record.id = id;
    SetFieldText(record.name, QString::fromLatin1(name));
    return record;
}

TEST_F(MainFrameTest, LoadPatientInfoTakesTheStoredRecord)
{
    ASSERT_EQ(WritePatientRecord(4, NamedRecord(0, "Ada")), 1);
    ASSERT_EQ(WritePatientRecord(0, NamedRecord(9, "Ben")), 1);
    frame->LoadPatientInfo(4);
    EXPECT_EQ(g_CurPatient.id, 5); // a record without ID gets index + 1
    EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Ada"));
    frame->LoadPatientInfo(0);
    EXPECT_EQ(g_CurPatient.id, 9);
    EXPECT_TRUE(s_messages->texts.isEmpty());
}

TEST_F(MainFrameTest, APatientThatCannotBeLoadedStartsEmptyWithItsId)
{
    struct Case {
        const char* what;
        bool withoutKey;
    };
    for (const Case c : { Case { "no record stored", false }, Case { "no patient key", true } }) {
        SCOPED_TRACE(c.what);
        if (c.withoutKey) {
            ASSERT_TRUE(platform::DeleteRegistryKey(platform::kPatientKey));
        }
        g_CurPatient = NamedRecord(3, "Smith");
        frame->LoadPatientInfo(77);
        EXPECT_EQ(s_messages->texts, QStringList { QStringLiteral("Get patient info error!") });
        PatientRecord empty {};
        empty.id = 78;
        EXPECT_EQ(std::memcmp(&g_CurPatient, &empty, sizeof empty), 0) << "nothing of Smith stays";
        s_messages->texts.clear();
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
    }
    frame->LoadPatientInfo(200); // beyond the IDs: nothing at all
    EXPECT_TRUE(s_messages->texts.isEmpty());
    EXPECT_EQ(g_CurPatient.id, 78);
    std::memset(&g_CurPatient, 0, sizeof g_CurPatient);
}

TEST_F(MainFrameTest, FindBluetoothWithoutALinkedDeviceOpensNothing)
{
    qputenv("WISTOLINK_ENDPOINT", QByteArray("/nonexistent/tandrel-endpoint"));
    frame->OnCommand(cmd::ID_FIND_BLUETOOTH);
    qunsetenv("WISTOLINK_ENDPOINT");
    EXPECT_EQ(g_bSerialLink.load(), 0); // the Bluetooth link stays selected
    EXPECT_EQ(captureDialogs, 0);
    EXPECT_FALSE(s_messages->Saw(QStringLiteral("CONNECT SUCCEED")));
}

TEST_F(MainFrameTest, FindBluetoothWithALinkedDeviceSaysSoAndOpensTheCaptureDialog)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    qputenv("WISTOLINK_ENDPOINT", QByteArray(ptsname(master)));
    SetCaptureDialogRunner([this] {
        ++captureDialogs;
        EXPECT_EQ(theApp.m_bCaptureBusy, 0);
        EXPECT_EQ(g_bSerialLink.load(), 0);
    });
    frame->OnCommand(cmd::ID_FIND_BLUETOOTH);
    qunsetenv("WISTOLINK_ENDPOINT");
    EXPECT_TRUE(s_messages->Saw(QStringLiteral("CONNECT SUCCEED")));
    EXPECT_EQ(captureDialogs, 1);
    close(master);
}

} // namespace
