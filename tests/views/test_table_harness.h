// A table view of a fixed client size in its own parent widget, shown by a frame in a given
// display mode, and the helpers that compare text cells of its pages.
#pragma once

#include "app/messages.h"
#include "app/records.h"
#include "support_frame.h"
#include "support_trend.h"
#include "views/table_view.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

class TableHarness {
public:
    // frame: the main window whose mode and analysis results the view reads; none gives one of
    // the harness's own.
    TableHarness(int width, int height, int mode, TestFrame* frame = nullptr)
        : m_ownFrame(frame ? nullptr : std::make_unique<TestFrame>())
        , m_frame(frame ? frame : m_ownFrame.get())
        , m_spy(m_frame)
    {
        m_frame->MakeCurrent();
        m_frame->m_nDisplayMode = mode;
        g_nCurPage = 0;
        m_parent.setFixedSize(width, height);
        m_view = new CTZ418TableView(&m_parent);
        m_view->setGeometry(0, 0, width, height);
        m_parent.show();
        (void)QTest::qWaitForWindowExposed(&m_parent);
        m_view->OnInitialUpdate();
    }
    ~TableHarness()
    {
        TestFrame::Release();
        g_nSampleCount = 0;
        g_nCurPage = 0;
    }

    CTZ418TableView& View() { return *m_view; }
    TestFrame& Frame() { return *m_frame; }
    // Paints the view as the screen does and returns its pixels.
    QImage Paint() { return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void PressKey(int key) { QTest::keyClick(m_view, static_cast<Qt::Key>(key)); }
    // delta: vertical rotation, positive away from the user.
    void TurnWheel(int delta)
    {
        const QPointF local(100, 100);
        QWheelEvent event(local, m_view->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view, &event);
    }
    std::vector<std::pair<long long, long long>> PageInfos() { return m_spy.Take(); }

private:
    std::unique_ptr<TestFrame> m_ownFrame;
    TestFrame* m_frame;
    PageInfoSpy m_spy;
    QWidget m_parent;
    CTZ418TableView* m_view = nullptr;
};

// The pixels of region (page coordinates) inside cell, as text drawn in cell on a plain
// background shows them.
inline QImage ExpectedTextPixels(const PageFont& font, const QString& text, const TrendRect& cell,
    unsigned format, const QColor& background, const TrendRect& region)
{
    QImage image = NewPageBitmap(cell.Width(), cell.Height());
    image.fill(background);
    {
        QPainter painter(&image);
        DrawTextInCell(painter, font, text, TrendRect { 0, 0, cell.Width(), cell.Height() }, format);
    }
    return image.copy(region.left - cell.left, region.top - cell.top, region.Width(), region.Height());
}

inline QImage PixelsOf(const QImage& page, const TrendRect& region)
{
    return page.copy(region.ToQRect());
}
