#include "app/window_paint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Window-system events (expose, resize, move) and posted events (the paints among them); no
// user input, no socket events and no timers, so that nothing else of the program runs
// meanwhile.
constexpr QEventLoop::ProcessEventsFlags kPaintOnly
    = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
constexpr int kPollMs = 5;
// After the first paint, one more turn lets the image reach the screen.
constexpr int kFlushMs = 20;

// While it lives: a close request from the window system (a title bar's close button) is
// refused, as every other input of the user is held back.
class CloseRequestRefusal : public QObject {
public:
    CloseRequestRefusal() { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseRequestRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
    CloseRequestRefusal(const CloseRequestRefusal&) = delete;
    CloseRequestRefusal& operator=(const CloseRequestRefusal&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        event->ignore();
        return true;
    }
};

// Notes the first paint of the window while the window system shows it.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    bool Painted() const { return m_bPainted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && m_window->windowHandle()
            && m_window->windowHandle()->isExposed())
            m_bPainted = true;
        return false;
    }

private:
    QWidget* m_window;
    bool m_bPainted = false;
};

// Handles paint and window-system events until done() or the time is up; false on the time.
template <typename Done> bool PaintUntil(const Done& done, int ms)
{
    const CloseRequestRefusal refusal;
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::processEvents(kPaintOnly);
        if (done())
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kPollMs)));
    }
}

} // namespace

bool ShowExposedAndPainted(QWidget* window, int timeoutMs)
{
    const PaintWatch watch(window);
    window->show();
    window->raise();
    window->update();
    if (!PaintUntil([&watch] { return watch.Painted(); }, timeoutMs))
        return false;
    WaitWhilePainting(kFlushMs);
    return true;
}

void WaitWhilePainting(int ms)
{
    PaintUntil([] { return false; }, std::max(ms, 0));
}
