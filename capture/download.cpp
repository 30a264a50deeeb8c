#include "capture/download.h"

#include "app/message_box.h"
#include "app/messages.h"
#include "app/resource_library.h"
#include "app/window_paint.h"
#include "capture/device_identity.h"
#include "capture/device_link.h"
#include "wistolink/wistolink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBluetoothReadWaitUnits = 50;
constexpr auto kMessagePollInterval = std::chrono::milliseconds(20);

bool OnSerialLink()
{
    return g_bSerialLink.load() != 0;
}

QByteArray CommandBytes(const protocol::Command& command)
{
    return QByteArray(reinterpret_cast<const char*>(command.data()), protocol::kCommandSize);
}

// One message handed from a download thread to the user-interface thread.
struct ThreadMessage {
    std::mutex mutex;
    std::condition_variable closed;
    bool cancelled = false; // the thread stopped waiting: the message must not appear
    bool done = false;
};

} // namespace

// --- CFrameDoneEvent ----------------------------------------------------------------------------

void CFrameDoneEvent::Set()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bSignalled = true;
    }
    m_changed.notify_one();
}

bool CFrameDoneEvent::Wait(const std::atomic<bool>& stopRequested)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_bSignalled || stopRequested.load(); });
    if (stopRequested.load())
        return false;
    m_bSignalled = false;
    return true;
}

void CFrameDoneEvent::WakeForStop()
{
    {
        const std::lock_guard lock(m_mutex);
    }
    m_changed.notify_all();
}

// --- CDownloadEngine ----------------------------------------------------------------------------

CDownloadEngine::CDownloadEngine(CDeviceLink& link, QObject* window)
    : m_link(link)
    , m_pWindow(window)
{
}

CDownloadEngine::~CDownloadEngine()
{
    EndDownloadThreads(JoinOrder::ReceiverFirst);
}

void CDownloadEngine::StartDownloadDelayed()
{
    WaitWhilePainting(kStartDownloadDelayMs);
    StartDownload();
}

void CDownloadEngine::StartDownload()
{
    // Threads of an earlier download are never left running beside new ones.
    EndDownloadThreads(JoinOrder::RequesterFirst);
    m_hFrameDoneEvent.reset(new (std::nothrow) CFrameDoneEvent);
    if (!m_hFrameDoneEvent) {
        const QString caption = MessageBoxCaption();
        SetMessageBoxCaption(QStringLiteral("Waring"));
        TandrelMessageBox(LoadStringRes(IDS_CREATE_EVENT_FAILED), QMessageBox::Ok, QMessageBox::Information,
            qobject_cast<QWidget*>(m_pWindow));
        SetMessageBoxCaption(caption);
    } else {
        m_hFrameDoneEvent->Set();
    }
    m_bStopRequested = false;
    m_bReceiverReported = false;
    m_pRequesterThread = std::make_unique<std::thread>(&CDownloadEngine::RequesterThreadProc, this);
    m_pReceiverThread = std::make_unique<std::thread>(&CDownloadEngine::ReceiverThreadProc, this);
}

void CDownloadEngine::EndDownloadThreads(JoinOrder order)
{
    if (!IsDownloadRunning())
        return;
    m_bStopRequested = true;
    if (m_hFrameDoneEvent)
        m_hFrameDoneEvent->WakeForStop();
    auto join = [](std::unique_ptr<std::thread>& thread) {
        if (thread && thread->joinable())
            thread->join();
        thread.reset();
    };
    if (order == JoinOrder::RequesterFirst) {
        join(m_pRequesterThread);
        join(m_pReceiverThread);
    } else {
        join(m_pReceiverThread);
        join(m_pRequesterThread);
    }
    // A receiver stopped on the way posted its progress but not its end: drop those posts, so
    // that a stopped download leaves nothing behind.
    if (!m_bReceiverReported && m_pWindow)
        QCoreApplication::removePostedEvents(m_pWindow, WindowMessageEvent::EventType(UM_CAPTURE_PROGRESS));
}

void CDownloadEngine::ClearDownloadState()
{
    ResetParser();
    m_hFrameDoneEvent.reset();
}

void CDownloadEngine::OnFrameComplete(int framesReceived)
{
    if (m_hFrameDoneEvent)
        m_hFrameDoneEvent->Set();
    PostWindowMessage(m_pWindow, UM_CAPTURE_PROGRESS, framesReceived, 0);
}

void CDownloadEngine::OnOutOfMemory()
{
    ShowThreadMessage(IDS_NEW_MEMORY_ERROR);
}

bool CDownloadEngine::ShowThreadMessage(int stringId)
{
    if (StopRequested() || !m_pWindow)
        return false;
    auto message = std::make_shared<ThreadMessage>();
    QMetaObject::invokeMethod(
        m_pWindow,
        [message, stringId] {
            {
                const std::lock_guard lock(message->mutex);
                if (message->cancelled)
                    return;
            }
            TandrelMessageBox(LoadStringRes(stringId));
            {
                const std::lock_guard lock(message->mutex);
                message->done = true;
            }
            message->closed.notify_all();
        },
        Qt::QueuedConnection);
    // The user-interface thread may be waiting for this thread to end: never block it.
    std::unique_lock lock(message->mutex);
    while (!message->done) {
        if (StopRequested()) {
            message->cancelled = true;
            return false;
        }
        message->closed.wait_for(lock, kMessagePollInterval);
    }
    return !StopRequested();
}

void CDownloadEngine::RequestFrame(int frameNumber)
{
    const protocol::Command command = protocol::BuildRequestFrameForLink(frameNumber);
    if (!OnSerialLink()) {
        if (WSABT_IsConnected() != 0)
            WSABT_SendData(command.data(), static_cast<int>(protocol::kCommandSize));
        return;
    }
    m_link.m_com.Write(CommandBytes(command));
}

int CDownloadEngine::RequesterThreadProc(CDownloadEngine* engine)
{
    return engine->RunRequester();
}

int CDownloadEngine::ReceiverThreadProc(CDownloadEngine* engine)
{
    return engine->RunReceiver();
}

int CDownloadEngine::RunRequester()
{
    const auto framesAnnounced = static_cast<unsigned>(m_link.m_nFramesAnnounced);
    EndError error = EndError::None;
    for (unsigned frame = 0;; ++frame) {
        if (StopRequested())
            return 0;
        if (protocol::IsEndWord(m_nLastFrameWord.load()) || frame >= framesAnnounced)
            break;
        if (m_hFrameDoneEvent && !m_hFrameDoneEvent->Wait(m_bStopRequested))
            return 0;
        if (StopRequested())
            return 0;
        const protocol::Command command = protocol::BuildRequestFrameForLink(static_cast<int>(frame));
        if (OnSerialLink()) {
            if (!m_link.m_com.Write(CommandBytes(command))) {
                error = EndError::NoLink;
                break;
            }
        } else if (WSABT_IsConnected() == 0) {
            error = EndError::TimedOut;
            break;
        } else if (WSABT_SendData(command.data(), static_cast<int>(protocol::kCommandSize)) == 0) {
            error = EndError::NoLink;
            break;
        }
    }
    // The requester's error 2 is a missing Bluetooth link; its error 1 ends it silently.
    if (error == EndError::TimedOut)
        ShowThreadMessage(IDS_NOT_CONNECTED);
    return 0;
}

void CDownloadEngine::WaitForPollTime(Clock::time_point& tickMark) const
{
    // More than the pace must have passed since the last poll began: whole milliseconds, so
    // one more than the pace.
    const auto pace = std::chrono::milliseconds(protocol::CurrentDeviceEffects().receiverPaceMs + 1);
    std::this_thread::sleep_until(tickMark + pace);
    tickMark = Clock::now();
}

long long CDownloadEngine::PollLink()
{
    m_rxBuffer.resize(0);
    if (OnSerialLink()) {
        m_link.m_com.Read(m_rxBuffer);
        return m_rxBuffer.size();
    }
    if (WSABT_IsConnected() == 0)
        return -1;
    m_rxBuffer.resize(static_cast<qsizetype>(protocol::kFrameBufferSize));
    const int got = WSABT_RecvData(reinterpret_cast<unsigned char*>(m_rxBuffer.data()),
        static_cast<int>(protocol::kFrameBufferSize), kBluetoothReadWaitUnits);
    m_rxBuffer.resize(got > 0 ? std::min<qsizetype>(got, m_rxBuffer.size()) : 0);
    // A negative count is an empty poll like 0, never the missing link.
    return std::max(got, 0);
}

int CDownloadEngine::RunReceiver()
{
    const int framesAnnounced = m_link.m_nFramesAnnounced;
    auto tickMark = Clock::now();
    g_nFramesReceived = 0;
    ForgetLastFrame();
    int emptyPolls = 0;
    int rerequests = 0;
    EndError error = EndError::None;

    // The frame that carries an end word is still taken in whole before the download ends.
    auto dataEnded = [this] { return protocol::IsEndWord(m_nLastFrameWord.load()) && !IsFrameInProgress(); };
    while (!dataEnded()
        && static_cast<unsigned>(g_nFramesReceived.load()) < static_cast<unsigned>(framesAnnounced)) {
        WaitForPollTime(tickMark);
        if (StopRequested())
            return 0;
        const long long count = PollLink();
        if (count < 0) {
            error = EndError::NoLink;
            break;
        }
        if (count > static_cast<long long>(protocol::kFrameBufferSize)) {
            error = EndError::TooLarge;
            break;
        }
        if (count > 0) {
            emptyPolls = 0;
            for (const char byte : std::as_const(m_rxBuffer))
                ParseByte(static_cast<std::uint8_t>(byte));
            continue;
        }
        if (++emptyPolls <= kEmptyPollsBeforeRequest)
            continue;
        emptyPolls = 0;
        // Waiting for the rest of the end frame: a silence ends the download, without asking.
        if (protocol::IsEndWord(m_nLastFrameWord.load()))
            break;
        // What came of the frame before the silence is dropped: its copy starts afresh.
        DropPartialFrame();
        RequestFrame(g_nFramesReceived.load());
        if (++rerequests > kMaxFrameRerequests) {
            error = EndError::TimedOut;
            break;
        }
    }
    if (StopRequested())
        return 0;

    static constexpr int kMessageOfError[]
        = { 0, IDS_NOT_CONNECTED, IDS_READ_TIMEOUT, 0, 0, IDS_READ_OUT_OF_BUFFER };
    const int messageId = kMessageOfError[static_cast<int>(error)];
    if (messageId != 0 && !ShowThreadMessage(messageId))
        return 0;
    if (StopRequested())
        return 0;
    PostWindowMessage(m_pWindow, UM_CAPTURE_PROGRESS, framesAnnounced, 0);
    PostWindowMessage(m_pWindow, UM_CAPTURE_DONE, 0, 0);
    m_bReceiverReported = true;
    return 0;
}
