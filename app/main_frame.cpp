#include "app/main_frame.h"

#include "app/document.h"
#include "app/mdi_client.h"
#include "app/message_box.h"
#include "app/messages.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/splash.h"
#include "app/tandrel_app.h"
#include "app/view.h"
#include "capture/device_identity.h"
#include "platform/device_monitor.h"
#include "platform/lock_keys.h"
#include "wistolink/wistolink.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <initializer_list>

namespace {
constexpr int kSplashMs = 1000;
constexpr int kCommandStateRefreshMs = 100;
constexpr int kKeyIndicatorRefreshMs = 1000;
constexpr int IDS_CONNECT_SUCCEED = 168;
constexpr int AFX_IDS_IDLEMESSAGE = 57345; // "Ready": the message pane between fly-by texts
constexpr int kLcidEnglish = 1033;
constexpr int kLcidFrench = 1036;
constexpr int kLcidChinese = 2052;

// Panes 2 to 4 and their texts.
constexpr int kFirstKeyPane = 2;
constexpr int kKeyIndicators[] = { ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL };

const char* const kSmallDisplayText = "The Reslution is to small to run the program!";

constexpr int kDataCommands[] = { cmd::ID_CLOSE_DATA, cmd::ID_PATIENT_INFO, cmd::ID_PATIENT_TITLE,
    cmd::ID_SAVE_DATA, cmd::ID_EVENT_REPORT };
// Commands the frame hands to the active view; without a view that has them they are greyed.
constexpr int kViewCommands[] = { cmd::ID_FILE_PRINT, cmd::ID_FILE_PRINT_PREVIEW, cmd::ID_ROLL_STEP,
    cmd::ID_PAGE_UP, cmd::ID_PAGE_DOWN };

bool Contains(const int* begin, const int* end, int value)
{
    return std::find(begin, end, value) != end;
}

template <std::size_t N> bool Contains(const int (&ids)[N], int value)
{
    return Contains(ids, ids + N, value);
}

// Accelerators of the table that reach a different command here: Ctrl+O opens a saved recording and
// Ctrl+S saves the current one (the document commands they named store nothing).
int AcceleratorCommand(int commandId)
{
    if (commandId == cmd::ID_FILE_OPEN)
        return cmd::ID_OPEN_SAVED_DATA;
    if (commandId == cmd::ID_FILE_SAVE)
        return cmd::ID_SAVE_DATA;
    return commandId;
}

// Accessibility tools see a menu item through an interface cached per action, which names the menu
// the action was first shown in. The actions outlive the menus a rebuild deletes: their cached
// interfaces would go on naming a deleted menu, and the rebuilt menus would show nothing but their
// separators to a screen reader. Dropped here, they are made again for the menu the action is in.
void ForgetAccessibleMenuItem(QAction* action)
{
    if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
}

} // namespace

CMainFrame* AfxGetMainWnd()
{
    return theApp.m_pMainWnd;
}

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    ApplyMinimumSize();
    setObjectName(QStringLiteral("CMainFrame"));
}

CMainFrame::~CMainFrame()
{
    FreeEventLists();
}

void CMainFrame::FreeEventLists()
{
    FreeAnalysisEvents(*this);
}

void CMainFrame::ComputeAnalysis()
{
    AnalyseCurrentRecording(*this);
}

void CMainFrame::DetectEvents()
{
    DetectCurrentRecordingEvents(*this);
}

bool CMainFrame::OnCreate()
{
    CSplashDlg::ShowFor(kSplashMs);
    if (!CreateToolBar())
        return false;
    CreateStatusBar();
    LoadFlagIcons();
    InsertLanguageButton();
    if (!OnCreateClient())
        return false;
    LoadMenu128();
    CreateShortcuts();

    m_pDeviceMonitor = new platform::DeviceMonitor(this);
    connect(m_pDeviceMonitor, &platform::DeviceMonitor::deviceArrived, this,
        [this] { OnDeviceChange(DBT_DEVICEARRIVAL, 0); });

    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    refresh->start(kCommandStateRefreshMs);
    // Reading the keyboard lights asks the window system, so it is done at once after a lock key
    // of this program and now and then for the keys pressed in other programs.
    auto* lights = new QTimer(this);
    connect(lights, &QTimer::timeout, this, &CMainFrame::UpdateKeyIndicators);
    lights->start(kKeyIndicatorRefreshMs);
    qApp->installEventFilter(this);
    UpdateCommandStates();
    return true;
}

bool CMainFrame::OnCreateClient()
{
    m_wndMdiClient = new CMdiClient(this);
    m_wndMdiClient->setObjectName(QStringLiteral("MDIClient"));
    m_wndMdiClient->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_wndMdiClient);
    m_wndMdiClient->SetBitmap(resid::IDB_BACKGROUND);
    return true;
}

QAction* CMainFrame::CommandAction(int commandId)
{
    if (QAction* existing = m_commandActions.value(commandId))
        return existing;
    auto* action = new QAction(this);
    action->setObjectName(QString::number(commandId));
    action->setData(commandId);
    action->setIconVisibleInMenu(false); // the images belong to the toolbar
    const QString commandString = LoadStringRes(commandId);
    action->setStatusTip(CommandPrompt(commandString));
    action->setToolTip(CommandTooltip(commandString));
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    addAction(action); // its shortcut works whatever menu is shown
    m_commandActions.insert(commandId, action);
    return action;
}

bool CMainFrame::CreateToolBar()
{
    const std::optional<ToolbarResource> toolbar = LoadToolbarRes(resid::IDR_MAINFRAME);
    if (!toolbar)
        return false;
    m_wndToolBar = addToolBar(QString());
    m_wndToolBar->setObjectName(QStringLiteral("ToolBar128"));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_imageList.clear();
    for (int commandId : toolbar->buttons) {
        if (commandId == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        const QIcon image(QPixmap::fromImage(toolbar->ButtonImage(static_cast<int>(m_imageList.size()))));
        m_imageList.append(image);
        QAction* action = CommandAction(commandId);
        action->setIcon(image);
        if (action->text().isEmpty())
            action->setText(action->toolTip());
        m_wndToolBar->addAction(action);
    }
    return true;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_wndStatusBar.clear();
    for (int pane = 0; pane < 5; ++pane) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(pane));
        m_wndStatusBar.append(label);
        if (pane == 0)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
    }
    SetStatusIndicators();
    // The page pane is at least 70 pixels wide; it widens rather than cutting a page number off.
    m_wndStatusBar[1]->setMinimumWidth(kPagePaneWidth);
}

void CMainFrame::SetStatusIndicators()
{
    if (m_wndStatusBar.size() < 5)
        return;
    m_wndStatusBar[0]->setText(LoadStringRes(AFX_IDS_IDLEMESSAGE));
    m_wndStatusBar[1]->setText(LoadStringRes(ID_INDICATOR_PAGE));
    // A key pane keeps the width of its text while the text is hidden.
    for (int pane = kFirstKeyPane; pane < kFirstKeyPane + 3; ++pane) {
        QLabel* label = m_wndStatusBar[pane];
        label->setText(LoadStringRes(kKeyIndicators[pane - kFirstKeyPane]));
        label->setMinimumWidth(0);
        label->setMinimumWidth(label->sizeHint().width());
    }
    UpdateKeyIndicators();
}

void CMainFrame::UpdateKeyIndicators()
{
    if (m_wndStatusBar.size() < kFirstKeyPane + 3)
        return;
    const platform::LockKeyStates locks = platform::ReadLockKeyStates();
    const std::optional<bool> states[] = { locks.capsLock, locks.numLock, locks.scrollLock };
    for (int i = 0; i < 3; ++i) {
        const QString text = states[i].value_or(true) ? LoadStringRes(kKeyIndicators[i]) : QString();
        if (m_wndStatusBar[kFirstKeyPane + i]->text() != text)
            m_wndStatusBar[kFirstKeyPane + i]->setText(text);
    }
}

QLabel* CMainFrame::GetStatusPane(int index) const
{
    return index >= 0 && index < m_wndStatusBar.size() ? m_wndStatusBar[index] : nullptr;
}

void CMainFrame::LoadFlagIcons()
{
    m_hIconEnglish = LoadIconRes(resid::IDI_FLAG_ENGLISH);
    m_hIconFrench = LoadIconRes(resid::IDI_FLAG_FRENCH);
    m_hIconChinese = LoadIconRes(resid::IDI_FLAG_CHINESE);
    for (const QIcon* flag : { &m_hIconEnglish, &m_hIconFrench, &m_hIconChinese }) {
        if (!flag->isNull())
            m_imageList.append(*flag);
    }
}

void CMainFrame::InsertLanguageButton()
{
    const QList<QAction*> buttons = m_wndToolBar->actions();
    if (buttons.isEmpty())
        return;
    // A copy of the last button (About), with its image, placed before it.
    QAction* about = buttons.last();
    m_pLanguageButton = CommandAction(cmd::ID_SET_LANGUAGE);
    m_pLanguageButton->setIcon(about->icon());
    if (m_pLanguageButton->text().isEmpty())
        m_pLanguageButton->setText(m_pLanguageButton->toolTip());
    m_nLanguageButtonImage = -1;
    for (qsizetype i = 0; i < m_imageList.size(); ++i) {
        if (m_imageList[i].cacheKey() == about->icon().cacheKey())
            m_nLanguageButtonImage = static_cast<int>(i);
    }
    m_wndToolBar->insertAction(about, m_pLanguageButton);
    SetLanguageButtonImage(theApp.m_nLcid);
}

int CMainFrame::LanguageImageIndex(int lcid, int imageCount)
{
    int index = -1;
    if (lcid == kLcidEnglish)
        index = imageCount - 3;
    else if (lcid == kLcidFrench)
        index = imageCount - 2;
    else if (lcid == kLcidChinese)
        index = imageCount - 1;
    return index >= 0 ? index : -1;
}

void CMainFrame::SetLanguageButtonImage(int lcid)
{
    const int index = LanguageImageIndex(lcid, static_cast<int>(m_imageList.size()));
    if (!m_pLanguageButton || index < 0)
        return;
    m_pLanguageButton->setIcon(m_imageList[index]);
    m_nLanguageButtonImage = index;
}

void CMainFrame::LoadMenu128()
{
    // Menus made by the menu bar stay its children after clear(): delete them with it.
    for (QMenu* old : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    menuBar()->clear();
    const std::optional<MenuResource> menu = LoadMenuRes(resid::IDR_MAINFRAME);
    if (!menu)
        return;
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill
        = [&](QMenu* target, const std::vector<MenuItem>& items) {
              for (const MenuItem& item : items) {
                  if (item.separator) {
                      target->addSeparator();
                  } else if (item.popup) {
                      fill(target->addMenu(item.text), item.children);
                  } else if (item.commandId != 0) {
                      QAction* action = CommandAction(item.commandId);
                      action->setText(item.text);
                      ForgetAccessibleMenuItem(action);
                      target->addAction(action);
                  }
              }
          };
    for (const MenuItem& item : menu->items) {
        if (item.popup) {
            QMenu* popup = menuBar()->addMenu(item.text);
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { OnInitMenuPopup(popup); });
            fill(popup, item.children);
        } else if (!item.separator && item.commandId != 0) {
            QAction* action = CommandAction(item.commandId);
            action->setText(item.text);
            ForgetAccessibleMenuItem(action);
            menuBar()->addAction(action);
        }
    }
}

void CMainFrame::CreateShortcuts()
{
    const std::optional<std::vector<AcceleratorEntry>> table = LoadAcceleratorsRes(resid::IDR_MAINFRAME);
    if (!table)
        return;
    QMap<int, QList<QKeySequence>> keysByCommand;
    for (const AcceleratorEntry& entry : *table) {
        const int commandId = AcceleratorCommand(entry.commandId);
        // Keys of commands nothing here handles (edit, next pane) do nothing and are left out.
        if (m_commandActions.contains(commandId))
            keysByCommand[commandId].append(entry.keys);
    }
    for (auto it = keysByCommand.cbegin(); it != keysByCommand.cend(); ++it)
        CommandAction(it.key())->setShortcuts(it.value());
}

CView* CMainFrame::GetActiveView() const
{
    if (!m_wndMdiClient)
        return nullptr;
    QMdiSubWindow* child = m_wndMdiClient->activeSubWindow();
    if (!child) {
        const QList<QMdiSubWindow*> children = m_wndMdiClient->subWindowList();
        if (children.isEmpty())
            return nullptr;
        child = children.last();
    }
    auto* frame = qobject_cast<CChildFrame*>(child);
    return frame ? frame->GetActiveView() : nullptr;
}

CTZ418Doc* CMainFrame::GetActiveDocument() const
{
    const CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CMainFrame::OnUpdateFrameTitle()
{
    const CTZ418Doc* shown = GetActiveDocument();
    const QString document = shown ? shown->GetTitle() : QString();
    setWindowTitle(document.isEmpty() ? m_strTitle : m_strTitle + QStringLiteral(" - [") + document + u']');
}

bool CMainFrame::IsCommandEnabled(int commandId) const
{
    if (Contains(kDataCommands, commandId))
        return m_bNoData == 0;
    if (Contains(kViewCommands, commandId)) {
        const CView* view = GetActiveView();
        return view && view->HasCommand(commandId);
    }
    switch (commandId) {
    case cmd::ID_OPEN_OTHER_ID:
        return m_bNoOtherIds == 0;
    case cmd::ID_MODE_TREND:
        return m_nDisplayMode != 0 && m_nDisplayMode != 1;
    case cmd::ID_MODE_TABLE:
        return m_nDisplayMode != 0 && m_nDisplayMode != 2;
    case cmd::ID_MODE_ANALYSIS:
        return m_nDisplayMode != 0 && m_nDisplayMode != 3;
    default:
        return true;
    }
}

void CMainFrame::UpdateCommandStates()
{
    for (auto it = m_commandActions.cbegin(); it != m_commandActions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key()));
}

void CMainFrame::OnInitMenuPopup(QMenu* popup)
{
    (void)popup; // every popup shares the frame's actions: bringing them all up to date covers it
    UpdateCommandStates();
}

void CMainFrame::OnCommand(int commandId)
{
    if (!IsCommandEnabled(commandId))
        return;
    if (Contains(kViewCommands, commandId)) {
        if (CView* view = GetActiveView())
            view->OnCommand(commandId);
        return;
    }
    switch (commandId) {
    case cmd::ID_FILE_NEW:
        theApp.OnNewDataCapture();
        break;
    case cmd::ID_FIND_BLUETOOTH:
        OnFindBluetooth();
        break;
    case cmd::ID_OPEN_OTHER_ID:
        OnOpenOtherId();
        break;
    case cmd::ID_SAVE_DATA:
        OnSaveData();
        break;
    case cmd::ID_OPEN_SAVED_DATA:
        OnOpenSavedData();
        break;
    case cmd::ID_EVENT_REPORT:
        OnEventReport();
        break;
    case cmd::ID_CLOSE_DATA:
        OnCloseData();
        break;
    case cmd::ID_APP_EXIT:
        close();
        break;
    case cmd::ID_PATIENT_INFO:
        OnPatientInfo();
        break;
    case cmd::ID_PATIENT_TITLE:
        OnPatientTitle();
        break;
    case cmd::ID_MODE_TREND:
        OnModeTrend();
        break;
    case cmd::ID_MODE_TABLE:
        OnModeTable();
        break;
    case cmd::ID_MODE_ANALYSIS:
        OnModeAnalysis();
        break;
    case cmd::ID_ANALYSIS_SETUP:
        OnAnalysisSetup();
        break;
    case cmd::ID_UNIT_SETUP:
        OnUnitSetup();
        break;
    case cmd::ID_APP_ABOUT:
        theApp.OnAppAbout();
        break;
    case cmd::ID_HELP:
        theApp.OnHelpManual();
        break;
    case cmd::ID_SET_LANGUAGE:
        OnSetLanguage();
        break;
    default:
        break;
    }
    UpdateCommandStates();
}

void CMainFrame::OnCloseData()
{
    theApp.CloseAllDocuments();
    m_bNoOtherIds = 1;
    m_bNoData = 1;
    m_nDisplayMode = 0;
    PostWindowMessage(this, UM_PAGE_INFO, 0, 0);
    UpdateCommandStates();
}

void CMainFrame::OpenDocument(int mode)
{
    theApp.CloseAllDocuments();
    if (mode == 1) {
        if (CMultiDocTemplate* trend = theApp.GetFirstDocTemplate())
            trend->OpenDocumentFile(nullptr);
        m_nDisplayMode = 1;
    } else {
        // The table view reads the mode while it is created.
        m_nDisplayMode = mode;
        if (CMultiDocTemplate* table = theApp.GetLastDocTemplate())
            table->OpenDocumentFile(nullptr);
    }
}

void CMainFrame::OpenModeDocument(int mode)
{
    g_nTableRowIndex = 0;
    g_nCurPage = 0;
    OpenDocument(mode);
    showMaximized();
    g_nCurPage = 0;
    PostWindowMessage(this, UM_PAGE_INFO, 0, 0);
    UpdateCommandStates();
}

void CMainFrame::OnModeTrend()
{
    OpenModeDocument(1);
}

void CMainFrame::OnModeTable()
{
    OpenModeDocument(2);
}

void CMainFrame::OnModeAnalysis()
{
    ComputeAnalysis();
    OpenModeDocument(3);
}

void CMainFrame::OnFindBluetooth()
{
    g_bSerialLink = 0;
    if (mydlldlg() != 1)
        return;
    TandrelMessageBox(LoadStringRes(IDS_CONNECT_SUCCEED));
    RunCaptureDialog();
}

int CMainFrame::OnPageInfo(long long page, long long count)
{
    QString text = LoadStringRes(ID_INDICATOR_PAGE);
    if (count > 0)
        text += QString::asprintf("%lld/%lld ", page + 1, count);
    if (QLabel* pane = GetStatusPane(1)) {
        pane->setText(text);
        pane->repaint();
    }
    return 0;
}

int CMainFrame::OnDeviceChange(unsigned event, std::uintptr_t data)
{
    (void)data;
    if (event == DBT_DEVICEARRIVAL && g_bSerialLink != 0)
        theApp.OnNewDataCapture();
    return 0;
}

int CMainFrame::OnDisplayChange(int bitsPerPixel, unsigned size)
{
    (void)bitsPerPixel;
    const unsigned width = size & 0xFFFFu;
    const unsigned height = (size >> 16) & 0xFFFFu;
    if (width < static_cast<unsigned>(kMinFrameWidth) || height < static_cast<unsigned>(kMinFrameHeight))
        TandrelMessageBox(QString::fromLatin1(kSmallDisplayText));
    return 0;
}

void CMainFrame::OnSizing(int edge, QRect& rect)
{
    // QRect's right and bottom are inclusive: work on the exclusive edges, as the rule is written.
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width();
    int bottom = rect.top() + rect.height();
    if (right - left < kMinFrameWidth) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            left = right - kMinFrameWidth;
        else if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            right = left + kMinFrameWidth;
    }
    if (bottom - top < kMinFrameHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            top = bottom - kMinFrameHeight;
        else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            bottom = top + kMinFrameHeight;
    }
    rect = QRect(left, top, right - left, bottom - top);
}

void CMainFrame::WatchScreen(QScreen* screen)
{
    if (screen == m_pWatchedScreen)
        return;
    disconnect(m_screenConnection);
    disconnect(m_availableConnection);
    m_pWatchedScreen = screen;
    if (screen) {
        m_screenConnection
            = connect(screen, &QScreen::geometryChanged, this, &CMainFrame::OnScreenGeometryChanged);
        m_availableConnection
            = connect(screen, &QScreen::availableGeometryChanged, this, &CMainFrame::ApplyMinimumSize);
    }
    ApplyMinimumSize();
}

QSize CMainFrame::MinimumClientSize(const QSize& available, const QMargins& decoration)
{
    const QSize frame(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
    QSize minimum = QSize(kMinFrameWidth, kMinFrameHeight) - frame;
    if (available.isValid())
        minimum = minimum.boundedTo(available - frame);
    return minimum.expandedTo(QSize(0, 0));
}

void CMainFrame::ApplyMinimumSize()
{
    const QWindow* window = windowHandle();
    const QScreen* shown = window ? window->screen() : QGuiApplication::primaryScreen();
    const QSize available = shown ? shown->availableGeometry().size() : QSize();
    setMinimumSize(MinimumClientSize(available, window ? window->frameMargins() : QMargins()));
}

void CMainFrame::OnScreenGeometryChanged(const QRect& geometry)
{
    const unsigned size = (static_cast<unsigned>(geometry.height() & 0xFFFF) << 16)
        | static_cast<unsigned>(geometry.width() & 0xFFFF);
    OnDisplayChange(m_pWatchedScreen ? m_pWatchedScreen->depth() : 0, size);
}

void CMainFrame::LoadPatientInfo(std::uint8_t index)
{
    if (index > 128)
        return;
    if (!TakeStoredPatientRecord(index))
        TandrelMessageBox(QStringLiteral("Get patient info error!"));
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::EventType(UM_PAGE_INFO)) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        OnPageInfo(message->wParam(), message->lParam());
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateKeyIndicators();
    } else if (event->type() == QEvent::ApplicationActivate) {
        UpdateKeyIndicators();
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager adds its decoration after the first show: the minimum follows it.
    ApplyMinimumSize();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    if (QWindow* window = windowHandle()) {
        WatchScreen(window->screen());
        connect(window, &QWindow::screenChanged, this, &CMainFrame::WatchScreen, Qt::UniqueConnection);
    }
}
