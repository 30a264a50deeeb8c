// The download engine: two worker threads fetch the frames a status reply announced.
//
// The requester sends one frame request each time the frame-done event is set (the parser sets
// it after every complete frame), so the recorder is never asked for more than one frame ahead.
// The receiver polls the link at a fixed pace, hands every byte to the frame parser, asks again
// for the next missing frame after a silence of 51 empty polls (dropping what came of that frame
// before the silence) and gives up at the fourth such silence. At its end it posts UM_CAPTURE_PROGRESS and
// UM_CAPTURE_DONE to the window.
//
// A stop request (Stop, Cancel, the owner's destruction) wakes both threads and waits for them:
// a thread ended this way shows no message and posts nothing. A message a thread shows is
// handed to the user-interface thread and shown there while the thread waits.
#pragma once

#include "capture/frame_parser.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CDeviceLink;
class QObject;

inline constexpr int IDS_NEW_MEMORY_ERROR = 125; // "new memory err!"
inline constexpr int IDS_READ_TIMEOUT = 135; // "Read data timeout,please retry"
inline constexpr int IDS_READ_OUT_OF_BUFFER = 138; // "read data out of buffer!"
inline constexpr int IDS_CREATE_EVENT_FAILED = 145; // "Create Event Failed"

inline constexpr int kStartDownloadDelayMs = 500;
inline constexpr int kEmptyPollsBeforeRequest = 50; // the 51st empty poll in a row asks again
inline constexpr int kMaxFrameRerequests = 3; // the fourth re-request ends the download

// An auto-reset event that a stop request also wakes.
class CFrameDoneEvent {
public:
    void Set();
    // Waits until the event is set and resets it; false when the stop request woke the wait.
    bool Wait(const std::atomic<bool>& stopRequested);
    // Wakes a waiter so that it sees the stop request (set before this call).
    void WakeForStop();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bSignalled = false;
};

class CDownloadEngine : public CFrameParser {
public:
    // link: the port and the announced count; window: receives the posts and hosts the
    // messages of the threads. Both outlive the engine's threads.
    CDownloadEngine(CDeviceLink& link, QObject* window);
    ~CDownloadEngine() override;

    // Waits 500 ms, then StartDownload (user-interface thread).
    void StartDownloadDelayed();
    // Creates the event, sets it once and starts the requester, then the receiver.
    void StartDownload();

    // Sends the request for frame n (its low 16 bits) on the link in use; nothing is reported.
    void RequestFrame(int frameNumber);

    enum class JoinOrder { RequesterFirst, ReceiverFirst };
    // Asks running threads to stop and waits until both have ended; forgets their objects.
    void EndDownloadThreads(JoinOrder order);
    // The parser and the event back to their state before a download (the threads have ended).
    void ClearDownloadState();
    bool IsDownloadRunning() const { return m_pRequesterThread || m_pReceiverThread; }

    static int RequesterThreadProc(CDownloadEngine* engine);
    static int ReceiverThreadProc(CDownloadEngine* engine);

    std::unique_ptr<CFrameDoneEvent> m_hFrameDoneEvent;
    std::unique_ptr<std::thread> m_pRequesterThread;
    std::unique_ptr<std::thread> m_pReceiverThread;

protected:
    void OnFrameComplete(int framesReceived) override;
    void OnOutOfMemory() override;

private:
    enum class EndError { None = 0, NoLink = 1, TimedOut = 2, TooLarge = 5 };

    int RunRequester();
    int RunReceiver();
    void WaitForPollTime(std::chrono::steady_clock::time_point& tickMark) const;
    // Bytes of one poll into m_rxBuffer (0 for an empty poll); -1 when the Bluetooth library has
    // no link.
    long long PollLink();
    bool StopRequested() const { return m_bStopRequested.load(); }
    // Shows a message on the user-interface thread and waits until it is closed; false (and
    // nothing shown) when a stop request came first.
    bool ShowThreadMessage(int stringId);

    CDeviceLink& m_link;
    QObject* m_pWindow;
    std::atomic<bool> m_bStopRequested { false };
    std::atomic<bool> m_bReceiverReported { false }; // the receiver posted its end by itself
    QByteArray m_rxBuffer; // receiver thread only
};
