// The main window of Tandrel: menu, toolbar with the language button, status bar with the page
// pane, the MDI client, the data-state flags and display mode, and the analysis results.
#pragma once

#include "app/frame_link.h"
#include "views/analysis.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace platform {
class DeviceMonitor;
} // namespace platform

class CMdiClient;
class CProgress;
class CTZ418Doc;
class CView;
class QAction;
class QEvent;
class QLabel;
class QMenu;
class QScreen;
class QToolBar;

// Edges of a window being resized, as the sizing rule names them.
enum SizingEdge {
    WMSZ_LEFT = 1,
    WMSZ_RIGHT = 2,
    WMSZ_TOP = 3,
    WMSZ_TOPLEFT = 4,
    WMSZ_TOPRIGHT = 5,
    WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7,
    WMSZ_BOTTOMRIGHT = 8,
};

inline constexpr int kMinFrameWidth = 1024;
inline constexpr int kMinFrameHeight = 768;
inline constexpr unsigned DBT_DEVICEARRIVAL = 0x8000;

// Status-bar strings and the page pane's width.
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;
inline constexpr int ID_INDICATOR_PAGE = 59140;
inline constexpr int kPagePaneWidth = 70;

class CMainFrame : public QMainWindow, public CFrameLink, public AnalysisResults {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creation: splash, menu, toolbar, status bar, flags, MDI client. False when a part of it fails.
    bool OnCreate();
    bool OnCreateClient();

    // Menu item states by the data flags and the display mode (applied to the menus when a popup
    // opens, and to every action so that the toolbar and the shortcuts follow the same rule).
    void OnInitMenuPopup(QMenu* popup);
    void UpdateCommandStates() override;

    // Command handlers of this frame.
    void OnCloseData() override; // 32779
    void OnModeTrend(); // 32776
    void OnModeTable(); // 32777
    void OnModeAnalysis(); // 32810
    void OnFindBluetooth(); // 32813
    void OnOpenOtherId(); // 32775
    void OnSaveData(); // 32803
    void OnOpenSavedData(); // 32786
    void OnEventReport(); // 32818
    void OnPatientInfo(); // 32784
    void OnPatientTitle(); // 32785
    void OnAnalysisSetup(); // 32811
    void OnUnitSetup(); // 32817
    void OnSetLanguage(); // 32819

    // Window messages and notifications.
    int OnPageInfo(long long page, long long count); // UM_PAGE_INFO
    int OnDeviceChange(unsigned event, std::uintptr_t data);
    int OnDisplayChange(int bitsPerPixel, unsigned size); // size: width low 16 bits, height high 16
    // Keeps a window rectangle at least 1024 x 768 while edge is dragged; the opposite edge stays.
    static void OnSizing(int edge, QRect& rect);
    // The frame's minimum size without its window decoration: the whole window at least
    // 1024 x 768, but never more than the screen's available area, so that the maximised frame
    // keeps its status bar on a screen of just that size (or the warned smaller one).
    static QSize MinimumClientSize(const QSize& available, const QMargins& decoration);

    // Loads patient record index (ID - 1) into g_CurPatient.
    void LoadPatientInfo(std::uint8_t index) override;
    // Statistics and event detection of the current recording.
    void ComputeAnalysis();
    void DetectEvents();

    // Runs a command by id, as its menu item, toolbar button or shortcut would.
    void OnCommand(int commandId);
    // Whether a command is enabled by the rules above and the view command route.
    bool IsCommandEnabled(int commandId) const;
    QAction* GetCommandAction(int commandId) const { return m_commandActions.value(commandId); }

    // Rebuilds the menu bar from menu 128 of the resource library in force.
    void LoadMenu128();
    // Sets the five status-bar indicators with their texts from the resource library in force.
    void SetStatusIndicators();
    // The CAP, NUM and SCRL panes show their texts while their lock keys are on, and always where
    // the window system cannot tell the keys' states.
    void UpdateKeyIndicators();
    // The language button's image by LCID: image count - 3, - 2, - 1; any other LCID keeps it.
    void SetLanguageButtonImage(int lcid);
    // Index into m_imageList of the language button's image for an LCID; -1 keeps the image.
    static int LanguageImageIndex(int lcid, int imageCount);

    CView* GetActiveView() const;
    // The document of the active view; nullptr when nothing is shown.
    CTZ418Doc* GetActiveDocument() const;
    // The window title: the frame's own title, followed by " - [title]" of the shown document when
    // that document has a title (its view always fills the frame).
    void OnUpdateFrameTitle() override;
    CMdiClient* GetMdiClient() const { return m_wndMdiClient; }
    QLabel* GetStatusPane(int index) const;
    QToolBar* GetToolBar() const { return m_wndToolBar; }
    platform::DeviceMonitor* GetDeviceMonitor() const { return m_pDeviceMonitor; }
    QAction* GetLanguageButton() const { return m_pLanguageButton; }
    int GetLanguageButtonImage() const { return m_nLanguageButtonImage; }

    // Frees both event lists.
    void FreeEventLists();

    void OpenDocument(int mode) override;
    const AnalysisResults& GetAnalysisResults() const override { return *this; }
    QWidget* GetFrameWindow() override { return this; }

    QToolBar* m_wndToolBar = nullptr;
    QList<QLabel*> m_wndStatusBar; // panes 0 message, 1 page, 2 CAPS, 3 NUM, 4 SCROLL
    QIcon m_hIconEnglish, m_hIconFrench, m_hIconChinese; // icons 227, 228, 229
    QList<QIcon> m_imageList; // the toolbar's own images, then the three flags
    CMdiClient* m_wndMdiClient = nullptr;

    // The data flags and the display mode are the frame's members through CFrameLink, the
    // analysis results through AnalysisResults.

    CProgress* m_pProgressDlg = nullptr; // progress of the spreadsheet export
    QString m_strTitle; // the frame's own title, string 128 when the frame was created

    // The frame offers no menu of its own for its toolbar and menu bar (a right click on them shows
    // nothing).
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void ShowSplash();
    bool CreateToolBar();
    void CreateStatusBar();
    void LoadFlagIcons();
    void InsertLanguageButton();
    void CreateShortcuts();
    void WatchScreen(QScreen* screen);
    void ApplyMinimumSize();
    void OnScreenGeometryChanged(const QRect& geometry);
    void OpenModeDocument(int mode);
    QAction* CommandAction(int commandId);

    QMap<int, QAction*> m_commandActions;
    QAction* m_pLanguageButton = nullptr;
    int m_nLanguageButtonImage = -1;
    QPointer<QScreen> m_pWatchedScreen;
    platform::DeviceMonitor* m_pDeviceMonitor = nullptr;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_availableConnection;
};

// The application's main window (nullptr before start-up has created it), for views and dialogs
// that post UM_PAGE_INFO to it or read its mode and results.
CMainFrame* AfxGetMainWnd();
