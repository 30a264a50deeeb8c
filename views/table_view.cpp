#include "views/table_view.h"

#include "app/frame_link.h"
#include "app/messages.h"
#include "app/records.h"
#include "app/roll_step.h"
#include "views/paged_view.h"
#include "views/trend_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

CTZ418TableView::CTZ418TableView(QWidget* parent)
    : CView(parent)
    , m_fontTitle(25, 700, true)
    , m_fontLabel(18, 700, false)
    , m_fontText(18, 0, false)
    , m_fontRow(16, 0, false)
    , m_fontSmallLabel(14, 700, false)
    , m_fontSmallText(13, 0, false)
{
    // The page bitmap covers the whole client: nothing is erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

CTZ418TableView::~CTZ418TableView() = default;

qint64 CTZ418TableView::RowNumber(int group, int page, int bandCount, int band)
{
    return (group + 2 * static_cast<qint64>(page)) * (bandCount - 2) + (band - 1);
}

int CTZ418TableView::DisplayMode()
{
    const CFrameLink* frame = GetFrameLink();
    return frame ? frame->m_nDisplayMode : 0;
}

void CTZ418TableView::PostPageInfo(long long page, long long pageCount) const
{
    PostWindowMessage(FrameWindow(), UM_PAGE_INFO, page, pageCount);
}

void CTZ418TableView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    update();
    g_hViewWnd = this;
    if (!m_dcMem)
        m_dcMem = std::make_unique<MemoryDC>();
    PostPageInfo(g_nCurPage, m_nPageCount);
}

bool CTZ418TableView::HasCommand(int commandId) const
{
    return IsPagedViewCommand(commandId);
}

void CTZ418TableView::OnCommand(int commandId)
{
    RunPagedViewCommand(*this, commandId);
}

void CTZ418TableView::OnDraw(QPainter& target)
{
    if (IsPrintingDC(target)) {
        PrintPage(target);
        return;
    }
    m_rcClient = TrendRect { 0, 0, width(), height() };
    if (!m_dcMem || m_rcClient.IsEmpty())
        return;
    switch (DisplayMode()) {
    case 2:
        if (PaintTablePage())
            target.drawImage(0, 0, m_dcMem->bitmap);
        break;
    case 3:
        PaintAnalysisPage();
        target.drawImage(0, 0, m_dcMem->bitmap);
        break;
    default:
        return;
    }
    m_dcMem->bitmap = QImage();
}

void CTZ418TableView::DrawTableBitmap()
{
    m_dcMem->bitmap = NewPageBitmap(m_rcClient.Width(), m_rcClient.Height());
    QPainter dc(&m_dcMem->bitmap);
    dc.setPen(SolidPen(Qt::black));
    DrawTablePage(dc);
}

bool CTZ418TableView::PaintTablePage()
{
    DrawTableBitmap();
    // A table area without a row of samples leaves the screen and the page count as they are.
    const int rowsPerPage = RowsPerPage(BandCount(m_rcTable.Height()));
    if (rowsPerPage == 0)
        return false;
    m_nPageCount = CTZ418TrendView::PageCountFor(CTZ418TrendView::RecordedSamples(), rowsPerPage);
    PostPageInfo(g_nCurPage, m_nPageCount);
    return true;
}

void CTZ418TableView::PaintAnalysisPage()
{
    m_dcMem->bitmap = NewPageBitmap(m_rcClient.Width(), m_rcClient.Height());
    {
        QPainter dc(&m_dcMem->bitmap);
        dc.setPen(SolidPen(Qt::black));
        m_rcPage = m_rcClient;
        FillRect(dc, m_rcPage, kAnalysisPageColor);
        if (CTZ418TrendView::RecordedSamples() > 0)
            DrawAnalysisPage(dc);
    }
    // The analysis report is one page.
    PostPageInfo(0, 1);
}

void CTZ418TableView::PrintPage(QPainter& target)
{
    m_rcClient = TrendRect { 0, 0, width(), height() };
    if (!m_dcMem || m_rcClient.IsEmpty())
        return;
    switch (DisplayMode()) {
    case 2:
        DrawTableBitmap();
        StretchPageImage(target, m_dcMem->bitmap);
        PostPageInfo(g_nCurPage, m_nPageCount);
        break;
    case 3:
        PaintAnalysisPage();
        StretchPageImage(target, m_dcMem->bitmap);
        break;
    default:
        return;
    }
    m_dcMem->bitmap = QImage();
}

bool CTZ418TableView::OnPreparePrinting(CPrintInfo* pInfo)
{
    // The analysis report is one page; other modes keep the open range.
    const int mode = DisplayMode();
    const int maxPage = mode == 2 ? m_nPageCount : mode == 3 ? 1 : kOpenPageRange;
    return PrepareViewPrinting(pInfo, maxPage);
}

void CTZ418TableView::DrawTablePage(QPainter& dc)
{
    dc.setBackgroundMode(Qt::TransparentMode);
    FillRect(dc, m_rcClient, kTablePageColor);
    DrawTableHeader(dc);
    DrawTableGrid(dc);
    if (CTZ418TrendView::RecordedSamples() > 0)
        DrawTableRows(dc);
}

void CTZ418TableView::OnPageDown()
{
    if (DisplayMode() != 2)
        return;
    const qint64 next = static_cast<qint64>(g_nCurPage) + m_nRollStep;
    // Without a page the page stays 0: a negative page would reach before the first sample.
    g_nCurPage = next < m_nPageCount ? static_cast<int>(next) : std::max(m_nPageCount - 1, 0);
    update(m_rcTable.ToQRect());
    PostPageInfo(g_nCurPage, m_nPageCount);
}

void CTZ418TableView::OnPageUp()
{
    if (DisplayMode() != 2)
        return;
    const qint64 previous = static_cast<qint64>(g_nCurPage) - m_nRollStep;
    g_nCurPage = previous > 0 ? static_cast<int>(previous) : 0;
    update(m_rcTable.ToQRect());
    PostPageInfo(g_nCurPage, m_nPageCount);
}

void CTZ418TableView::OnMouseWheel(int delta)
{
    if (delta <= 0)
        OnPageDown();
    else
        OnPageUp();
}

void CTZ418TableView::OnKeyDown(int key)
{
    if (key == Qt::Key_PageUp)
        OnPageUp();
    else if (key == Qt::Key_PageDown)
        OnPageDown();
}

void CTZ418TableView::OnRollStep()
{
    m_nRollStep = RunRollStepDialog(m_nPageCount, m_nRollStep);
}

void CTZ418TableView::OnRefreshView()
{
    update();
}

bool CTZ418TableView::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::EventType(UM_REFRESH_VIEW)) {
        OnRefreshView();
        return true;
    }
    return CView::event(event);
}

void CTZ418TableView::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    OnDraw(target);
}

void CTZ418TableView::keyPressEvent(QKeyEvent* event)
{
    OnKeyDown(event->key());
    CView::keyPressEvent(event);
}

void CTZ418TableView::wheelEvent(QWheelEvent* event)
{
    // Only a turn of the vertical wheel pages: a sideways turn is another wheel, and an event
    // without any turn (a touchpad gesture's start or end) is no notch.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        OnMouseWheel(delta);
    CView::wheelEvent(event);
}
