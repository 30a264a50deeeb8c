#include "views/trend_view.h"

#include "app/frame_link.h"
#include "app/messages.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/roll_step.h"
#include "views/paged_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {
RollStepRunner& RollStepRunnerSlot()
{
    static RollStepRunner runner;
    return runner;
}
} // namespace

void SetRollStepRunner(RollStepRunner runner)
{
    RollStepRunnerSlot() = std::move(runner);
}

QString TrendDateText(const SampleRecord& sample)
{
    return QString::asprintf("20%02d/%02d/%02d", sample.year, sample.month, sample.day);
}

QString TrendTimeText(const SampleRecord& sample)
{
    return QString::asprintf("%02d:%02d:%02d", sample.hour, sample.minute, sample.second);
}

CTZ418TrendView::CTZ418TrendView(QWidget* parent)
    : CView(parent)
    , m_fontTitle(25, 700, true)
    , m_fontCaption(19, 700, false)
    , m_fontValue(18, 0, false)
    , m_fontAxis(13, 0, false)
{
    // The page bitmap covers the whole client: nothing is erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CTZ418TrendView::~CTZ418TrendView() = default;

int CTZ418TrendView::RecordedSamples()
{
    return std::clamp(g_nSampleCount, 0, kMaxSamples);
}

int CTZ418TrendView::SamplesPerPageForWidth(int width)
{
    const int samples = 60 * (Percent(width, 89) / 60);
    return std::max(samples, 60);
}

int CTZ418TrendView::PageCountFor(int sampleCount, int samplesPerPage)
{
    if (sampleCount <= 0 || samplesPerPage <= 0)
        return 0;
    return sampleCount / samplesPerPage + (sampleCount % samplesPerPage != 0 ? 1 : 0);
}

int CTZ418TrendView::SpO2Row(int bottom, int spo2, int chartHeight)
{
    return bottom - ((spo2 * chartHeight) / 5) / 20;
}

int CTZ418TrendView::PulseRow(int bottom, int pulseRate, int chartHeight)
{
    return bottom - ((pulseRate * chartHeight) / 6) / 50;
}

void CTZ418TrendView::UpdatePageGeometry(int width)
{
    m_nSamplesPerPage = SamplesPerPageForWidth(width);
    m_nPageCount = PageCountFor(RecordedSamples(), m_nSamplesPerPage);
}

qint64 CTZ418TrendView::FirstSampleOfPage() const
{
    return static_cast<qint64>(std::max(g_nCurPage, 0)) * m_nSamplesPerPage;
}

void CTZ418TrendView::PostPageInfo() const
{
    PostWindowMessage(FrameWindow(), UM_PAGE_INFO, g_nCurPage, m_nPageCount);
}

void CTZ418TrendView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    update();
    g_hViewWnd = this;
    UpdatePageGeometry(width());
    if (!m_dcMem)
        m_dcMem = std::make_unique<MemoryDC>();
    PostPageInfo();
}

bool CTZ418TrendView::HasCommand(int commandId) const
{
    return IsPagedViewCommand(commandId);
}

void CTZ418TrendView::OnCommand(int commandId)
{
    RunPagedViewCommand(*this, commandId);
}

bool CTZ418TrendView::PaintPageBuffer()
{
    m_rcClient = TrendRect { 0, 0, width(), height() };
    UpdatePageGeometry(m_rcClient.Width());
    if (!m_dcMem || m_rcClient.IsEmpty())
        return false;
    m_dcMem->bitmap = NewPageBitmap(m_rcClient.Width(), m_rcClient.Height());
    QPainter dc(&m_dcMem->bitmap);
    dc.setPen(SolidPen(Qt::black));
    FillRect(dc, m_rcClient, kTrendPageColor);
    DrawTrendPage(dc);
    return true;
}

void CTZ418TrendView::OnDraw(QPainter& target)
{
    if (PaintPageBuffer()) {
        if (IsPrintingDC(target))
            StretchPageImage(target, m_dcMem->bitmap);
        else
            target.drawImage(0, 0, m_dcMem->bitmap);
        m_dcMem->bitmap = QImage();
    }
    if (m_dcMem)
        PostPageInfo();
}

bool CTZ418TrendView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return PrepareViewPrinting(pInfo, m_nPageCount);
}

void CTZ418TrendView::HideMarkers()
{
    m_nSpO2MarkX = kHiddenMark;
    m_nSpO2MarkY = kHiddenMark;
    m_nPulseMarkX = kHiddenMark;
    m_nPulseMarkY = kHiddenMark;
}

void CTZ418TrendView::OnPageDown()
{
    if (m_nPageCount == 0)
        m_nPageCount = 1;
    const qint64 next = static_cast<qint64>(g_nCurPage) + m_nRollStep;
    g_nCurPage = next < m_nPageCount ? static_cast<int>(next) : m_nPageCount - 1;
    HideMarkers();
    m_strDate.clear();
    m_strTime.clear();
    m_strSpO2.clear();
    m_strPulse.clear();
    update();
    PostPageInfo();
}

void CTZ418TrendView::OnPageUp()
{
    const qint64 previous = static_cast<qint64>(g_nCurPage) - m_nRollStep;
    g_nCurPage = previous > 0 ? static_cast<int>(previous) : 0;
    HideMarkers();
    update();
    PostPageInfo();
}

void CTZ418TrendView::OnMouseWheel(int delta)
{
    if (delta <= 0)
        OnPageDown();
    else
        OnPageUp();
}

void CTZ418TrendView::OnRollStep()
{
    const RollStepRunner& runner = RollStepRunnerSlot();
    m_nRollStep = runner ? runner(m_nPageCount, m_nRollStep) : RunRollStepDialog(m_nPageCount, m_nRollStep);
}

void CTZ418TrendView::OnSize()
{
    HideMarkers();
    m_nSpO2ArrowLen = 0;
    m_nPulseArrowLen = 0;
    m_bSpO2ArrowBelow = 0;
    m_bPulseArrowBelow = 0;
}

void CTZ418TrendView::PlaceArrow(int row, const TrendRect& chart, int& length, int& below) const
{
    if (row > chart.top + chart.Height() / 2) {
        length = row - chart.top;
        below = 0;
    } else {
        length = chart.bottom - row;
        below = 1;
    }
}

void CTZ418TrendView::TakeReadout(const SampleRecord& sample, int x)
{
    m_strDate = TrendDateText(sample);
    m_strTime = TrendTimeText(sample);
    m_strSpO2 = QString::number(sample.spo2);
    m_strPulse = QString::number(sample.pulseRate);

    const int chartHeight = ChartHeight();
    m_nSpO2MarkX = x;
    m_nSpO2MarkY = SpO2Row(m_rcSpO2Chart.bottom, sample.spo2, chartHeight);
    m_nPulseMarkX = x;
    m_nPulseMarkY = PulseRow(m_rcPulseChart.bottom, sample.pulseRate, chartHeight);
    PlaceArrow(m_nSpO2MarkY, m_rcSpO2Chart, m_nSpO2ArrowLen, m_bSpO2ArrowBelow);
    PlaceArrow(m_nPulseMarkY, m_rcPulseChart, m_nPulseArrowLen, m_bPulseArrowBelow);
    update();
}

void CTZ418TrendView::OnMouseMove(int x, int y)
{
    const qint64 index = FirstSampleOfPage() + (x - m_rcSpO2Chart.left);
    const int chartHeight = ChartHeight();
    if (m_rcSpO2Chart.Contains(x, y)) {
        if (index < 0 || index >= RecordedSamples())
            return;
        const SampleRecord& sample = g_Samples[index];
        if (y == SpO2Row(m_rcSpO2Chart.bottom, sample.spo2, chartHeight))
            TakeReadout(sample, x);
    }
    if (m_rcPulseChart.Contains(x, y)) {
        if (index < 0 || index >= RecordedSamples())
            return;
        const SampleRecord& sample = g_Samples[index];
        if (y == PulseRow(m_rcPulseChart.bottom, sample.pulseRate, chartHeight))
            TakeReadout(sample, x);
    }
}

void CTZ418TrendView::OnKeyDown(int key)
{
    const int left = m_rcSpO2Chart.left;
    const int samplesPerPage = m_nSamplesPerPage;
    int x0 = std::max(m_nSpO2MarkX, left);
    qint64 index = FirstSampleOfPage() + (x0 - left);

    switch (key) {
    case Qt::Key_PageUp:
        OnPageUp();
        break;
    case Qt::Key_PageDown:
        OnPageDown();
        break;
    case Qt::Key_Left:
        if (index > 0) {
            if (x0 > left) {
                --x0;
                --index;
            } else {
                --index;
                x0 = left + samplesPerPage - 1;
                OnCommand(cmd::ID_PAGE_UP);
            }
        }
        break;
    case Qt::Key_Right:
        if (index < static_cast<qint64>(RecordedSamples()) - 1) {
            if (x0 < left + samplesPerPage) {
                ++x0;
                ++index;
            } else if (x0 == left + samplesPerPage) {
                ++index;
                x0 = left + 1;
                OnCommand(cmd::ID_PAGE_DOWN);
            }
        }
        break;
    default:
        break;
    }

    const bool arrowKey = key == Qt::Key_Left || key == Qt::Key_Right;
    if (arrowKey && index >= 0 && index < RecordedSamples())
        OnMouseMove(x0, SpO2Row(m_rcSpO2Chart.bottom, g_Samples[index].spo2, ChartHeight()));
    else
        OnMouseMove(0, 0);
}

void CTZ418TrendView::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    OnDraw(target);
}

void CTZ418TrendView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    OnSize();
}

void CTZ418TrendView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    OnMouseMove(point.x(), point.y());
    CView::mouseMoveEvent(event);
}

void CTZ418TrendView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
        OnKeyDown(event->key());
        event->accept();
        return;
    default:
        OnKeyDown(event->key());
        CView::keyPressEvent(event);
    }
}

void CTZ418TrendView::wheelEvent(QWheelEvent* event)
{
    // Only a turn of the vertical wheel pages: a sideways turn is another wheel, and an event
    // without any turn (a touchpad gesture's start or end) is no notch.
    const QPoint angle = event->angleDelta();
    if (angle.y() == 0) {
        CView::wheelEvent(event);
        return;
    }
    OnMouseWheel(angle.y());
    event->accept();
}
