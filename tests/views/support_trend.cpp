#include "support_trend.h"

#include "app/messages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

PageInfoSpy::PageInfoSpy(QObject* target)
{
    target->installEventFilter(this);
}

std::vector<std::pair<long long, long long>> PageInfoSpy::Take()
{
    // A paint requested by the view posts its own report: deliver those too.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    return std::exchange(m_messages, {});
}

bool PageInfoSpy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == WindowMessageEvent::EventType(UM_PAGE_INFO)) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        m_messages.emplace_back(message->wParam(), message->lParam());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TrendHarness::TrendHarness(int width, int height)
    : m_spy(&m_frame)
{
    m_frame.MakeCurrent();
    g_nCurPage = 0;
    m_parent.setFixedSize(width, height);
    m_view = new CTZ418TrendView(&m_parent);
    m_view->setGeometry(0, 0, width, height);
    m_parent.show();
    (void)QTest::qWaitForWindowExposed(&m_parent);
    m_view->OnInitialUpdate();
}

TrendHarness::~TrendHarness()
{
    TestFrame::Release();
    g_nSampleCount = 0;
    g_nCurPage = 0;
}

QImage TrendHarness::Paint()
{
    return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TrendHarness::MoveMouse(int x, int y)
{
    const QPointF local(x, y);
    QMouseEvent event(
        QEvent::MouseMove, local, m_view->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &event);
}

void TrendHarness::PressKey(int key)
{
    QTest::keyClick(m_view, static_cast<Qt::Key>(key));
}

void TrendHarness::TurnWheel(int delta, int sideways)
{
    const QPointF local(100, 100);
    QWheelEvent event(local, m_view->mapToGlobal(local), QPoint(), QPoint(sideways, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view, &event);
}

std::vector<std::pair<long long, long long>> TrendHarness::PageInfos()
{
    return m_spy.Take();
}

bool AnyPixelOf(const QImage& image, const QRect& rect, const QColor& color)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

bool AllPixelsOf(const QImage& image, const QRect& rect, const QColor& color)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}
