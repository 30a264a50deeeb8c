// Window-message numbers, command ids and the posted events that carry them.
#pragma once

#include <QEvent>

inline constexpr int WM_USER = 0x0400;
inline constexpr int UM_CAPTURE_DONE = WM_USER + 100;
inline constexpr int UM_PAGE_INFO = WM_USER + 101;
inline constexpr int UM_REFRESH_VIEW = WM_USER + 102;
inline constexpr int UM_CAPTURE_PROGRESS = WM_USER + 103;

// A posted window message: QEvent type QEvent::User + the message number, with its two values.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, long long wParam, long long lParam)
        : QEvent(EventType(message))
        , m_message(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    static QEvent::Type EventType(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }
    int message() const { return m_message; }
    long long wParam() const { return m_wParam; }
    long long lParam() const { return m_lParam; }

private:
    int m_message;
    long long m_wParam;
    long long m_lParam;
};

// Posts a window message to a receiver (asynchronous, like PostMessage); safe from any thread.
void PostWindowMessage(QObject* receiver, int message, long long wParam = 0, long long lParam = 0);

// Command ids of menu 128, the toolbar and the accelerators.
namespace cmd {
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_FIND_BLUETOOTH = 32813;
inline constexpr int ID_OPEN_OTHER_ID = 32775;
inline constexpr int ID_SAVE_DATA = 32803;
inline constexpr int ID_OPEN_SAVED_DATA = 32786;
inline constexpr int ID_EVENT_REPORT = 32818;
inline constexpr int ID_CLOSE_DATA = 32779;
inline constexpr int ID_PATIENT_INFO = 32784;
inline constexpr int ID_PATIENT_TITLE = 32785;
inline constexpr int ID_MODE_TREND = 32776;
inline constexpr int ID_MODE_TABLE = 32777;
inline constexpr int ID_MODE_ANALYSIS = 32810;
inline constexpr int ID_ROLL_STEP = 32801;
inline constexpr int ID_ANALYSIS_SETUP = 32811;
inline constexpr int ID_UNIT_SETUP = 32817;
inline constexpr int ID_PAGE_UP = 32773;
inline constexpr int ID_PAGE_DOWN = 32774;
inline constexpr int ID_SET_LANGUAGE = 32819;
} // namespace cmd
