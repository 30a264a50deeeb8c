// The drawing of the analysis page: a smaller header, the event-statistics table with the
// threshold counts of the last analysis run and the two event rules, and the graphic summary of
// the whole recording (SpO2 and pulse-rate charts, their event bands and a time axis).
#include "app/frame_link.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/units.h"
#include "platform/locale_map.h"
#include "platform/number_format.h"
#include "views/analysis.h"
#include "views/table_view.h"
#include "views/trend_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The results of the frame's last analysis run, or nullptr while there is no frame.
const AnalysisResults* FrameAnalysisResults()
{
    const CFrameLink* frame = GetFrameLink();
    return frame ? &frame->GetAnalysisResults() : nullptr;
}
constexpr unsigned kCellText = kTextSingleLine | kTextVCenter;
constexpr unsigned kCentredText = kTextSingleLine | kTextVCenter | kTextCenter;

// Text of this page lies on an opaque background of the page's colour: the text's own extent
// is filled before the text is drawn, clipped to the cell like the text.
void DrawOpaqueText(
    QPainter& dc, const PageFont& font, const QString& text, const TrendRect& cell, unsigned format)
{
    if (cell.IsEmpty() || text.isEmpty())
        return;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const int cellHeight = font.CellHeight();
    const int x = (format & kTextCenter) ? cell.left + (cell.Width() - textWidth) / 2 : cell.left;
    const bool vcenter = (format & kTextSingleLine) && (format & kTextVCenter);
    const int y = vcenter ? cell.top + (cell.Height() - cellHeight) / 2 : cell.top;
    const TrendRect extent { std::max(x, cell.left), std::max(y, cell.top),
        std::min(x + textWidth, cell.right), std::min(y + cellHeight, cell.bottom) };
    FillRect(dc, extent, kAnalysisPageColor);
    DrawTextInCell(dc, font, text, cell, format);
}

// Text placed with its top-left corner at (x, y), unclipped.
void TextOut(QPainter& dc, const PageFont& font, int x, int y, const QString& text)
{
    const int width = QFontMetrics(font).horizontalAdvance(text);
    DrawOpaqueText(dc, font, text, TrendRect { x, y, x + width + 2, y + font.CellHeight() }, kTextPlain);
}

struct TextCell {
    QString text;
    int left;
    int top;
    int right;
};

// Each line is the font's cell high.
void DrawCells(QPainter& dc, const PageFont& font, const std::vector<TextCell>& cells)
{
    for (const TextCell& cell : cells)
        DrawOpaqueText(dc, font, cell.text,
            TrendRect { cell.left, cell.top, cell.right, cell.top + font.CellHeight() }, kCellText);
}

// "yy/mm/dd" and "hh:mm:ss" of a sample on this page.
QString ShortDateText(const SampleRecord& sample)
{
    return QString::asprintf("%02d/%02d/%02d", sample.year, sample.month, sample.day);
}

QString Decimal(int value)
{
    return QString::number(value);
}

// "%0.1f" in the decimal point of the language in force, halves away from zero.
QString OneDecimal(float value)
{
    return platform::FormatFixedText(static_cast<double>(value), 1, platform::LocaleDecimalPoint());
}

// " %d" of a stored setting: the value is read as a signed number, so 0xFFFFFFFF reads -1.
QString SignedSettingText(std::uint32_t value)
{
    return QStringLiteral(" ") + QString::number(static_cast<std::int32_t>(value));
}

QPen DottedPen()
{
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({ 3, 3 });
    return pen;
}

// The scale of one chart of the graphic summary.
struct ChannelScale {
    int low;
    int high;
    int divisions; // dotted lines from the top, one per division
    int labelRaise; // labels sit this far above their line
    int eventTextDrop; // extra rows below the band's text position
    QColor color;
    int (*valueOf)(const SampleRecord&);
    bool (*labelled)(int line);
};

const ChannelScale kSpO2Scale { 70, 100, 3, 7, 0, kAnalysisSpO2Color,
    [](const SampleRecord& s) { return static_cast<int>(s.spo2); }, [](int) { return true; } };
const ChannelScale kPulseScale { 40, 180, 7, 5, 1, kAnalysisPulseColor,
    [](const SampleRecord& s) { return static_cast<int>(s.pulseRate); },
    [](int line) { return line == 0 || line % 2 != 0; } };
} // namespace

void CTZ418TableView::DrawAnalysisPage(QPainter& dc)
{
    DrawAnalysisHeader(dc);
    DrawEventTable(dc);
    DrawGraphicSummary(dc);
}

void CTZ418TableView::DrawAnalysisHeader(QPainter& dc)
{
    const TrendRect& page = m_rcPage;
    const int w = page.Width();
    dc.setBackgroundMode(Qt::OpaqueMode);
    DrawTitleAndPatientBlock(dc, page, m_fontSmallLabel);
    DrawPatientLabels(dc, m_fontSmallLabel, w, 10, 7);

    const TrendRect& p = m_rcPatient;
    const PatientRecord& patient = g_CurPatient;
    const int shownUnits = ShownUnitSystem();
    {
        const auto [h, a, m, line2, line3, line4, line5, left36, left62] = ValueLines(m_fontSmallText, w);
        const auto cell = [](QString text, int left, int top, int width) {
            return TextCell { std::move(text), left, top, left + width };
        };
        const std::vector<TextCell> values = {
            cell(FieldText(patient.name), p.left + 13 * a, line2, 43 * m),
            cell(LoadStringRes(patient.gender != 0 ? trend_text::kFemale : trend_text::kMale),
                left36 + 13 * a, line2, 13 * a),
            cell(Decimal(patient.age), left62 + 8 * a, line2, 8 * a),
            cell(Decimal(patient.id), p.left + 6 * a + 10, line3, 20 * a),
            cell(HeightText(patient.height, patient.unitSystem, shownUnits), left36 + 12 * a, line3, 15 * a),
            cell(WeightText(patient.weight, patient.unitSystem, shownUnits), left62 + 12 * a, line3, 12 * a),
            { FieldText(patient.physician), p.left + 15 * a + 10, line4, p.right - 10 },
            cell(FieldText(patient.note1), p.left + 10 * a + 10, line5, Percent(w, 39) - 3 * a),
            { FieldText(patient.note2), p.left + 10 * a + Percent(w, 46), line5, p.right - 10 },
        };
        DrawCells(dc, m_fontSmallText, values);
    }

    m_rcDates = TrendRect { page.left + 10, p.bottom + 5, page.right - 10, p.bottom + 45 };
    const TrendRect& d = m_rcDates;
    const int left48 = d.left + Percent(w, 48);
    {
        const int h = m_fontSmallLabel.CellHeight();
        const int line1 = d.top + 5;
        const int line2 = line1 + h + 1;
        const int line3 = line2 + h;
        DrawCells(dc, m_fontSmallLabel,
            {
                { LoadStringRes(trend_text::kStartDate), d.left + 10, line1, d.right },
                { LoadStringRes(trend_text::kStartTime), left48, line1, d.right },
                { LoadStringRes(trend_text::kEndDate), d.left + 10, line2, d.right },
                { LoadStringRes(trend_text::kEndTime), left48, line2, d.right },
                { LoadStringRes(trend_text::kComments), d.left + 10, line3, d.right },
            });
    }
    const int sampleCount = CTZ418TrendView::RecordedSamples();
    if (sampleCount <= 0)
        return;
    const int h = m_fontSmallText.CellHeight();
    const int a = m_fontSmallText.AverageCharWidth();
    const int line1 = d.top + 5;
    const int line2 = line1 + h + 1;
    const int line3 = line2 + h + 1;
    const SampleRecord& first = g_Samples[0];
    const SampleRecord& last = g_Samples[sampleCount - 1];
    const auto cell = [a](QString text, int left, int top, int chars) {
        return TextCell { std::move(text), left, top, left + chars * a };
    };
    DrawCells(dc, m_fontSmallText,
        {
            cell(ShortDateText(first), d.left + 15 * a + 40, line1, 17),
            cell(TrendTimeText(first), left48 + 16 * a + 30, line1, 17),
            cell(ShortDateText(last), d.left + 14 * a + 30, line2, 17),
            cell(TrendTimeText(last), left48 + 15 * a + 20, line2, 17),
            cell(FieldText(g_CurPatient.comments), d.left + 18 * a + 30, line3, 120),
        });
}

void CTZ418TableView::DrawEventCell(QPainter& dc, int row, int column, int width, const QString& text)
{
    const TrendRect& page = m_rcPage;
    const TrendRect box { page.left + 20, m_rcDates.bottom + 10, page.right - 10, page.bottom - 10 };
    const int half = box.Width() / 2;
    const int middle = box.left + box.Width() / 2;
    const int top = box.top + kEventRowHeight * (row - 1);
    const int bottom = top + kEventRowHeight * row;
    int left = 0;
    int right = 0;
    if (column <= 3) {
        left = box.left + (column - 1) * width;
        right = left + column * width;
    } else if (column == 4) {
        left = middle + 5;
        right = left + (box.right - left) / 2 + width;
    } else {
        left = box.left + half + Percent(half, 70);
        right = box.right;
    }
    {
        PenScope pen(dc, SolidPen(Qt::black));
        const int ruleY = box.top + 12 * kEventRowHeight;
        DrawLineTo(dc, middle, box.top, middle, ruleY);
        DrawLineTo(dc, box.left - 10, ruleY, box.right, ruleY);
    }
    // The heading row stands in the label font, every other row in the text font.
    const PageFont& font = row == 1 ? m_fontSmallLabel : m_fontSmallText;
    DrawOpaqueText(dc, font, text, TrendRect { left, top, right, bottom }, kTextSingleLine);
}

void CTZ418TableView::DrawEventTable(QPainter& dc)
{
    const AnalysisResults* results = FrameAnalysisResults();
    if (!results)
        return;
    const TrendRect& page = m_rcPage;
    const TrendRect box { page.left + 20, m_rcDates.bottom + 10, page.right - 10, page.bottom - 10 };
    const int half = box.Width() / 2;
    const int w1 = Percent(half, 51);
    const int w2 = Percent(half, 60);
    const int w3 = Percent(half, 40);
    DrawEventCell(dc, 1, 1, w1, LoadStringRes(table_text::kEventData));
    DrawEventCell(dc, 1, 2, w2, QStringLiteral("SpO2"));
    DrawEventCell(dc, 1, 3, w3, QStringLiteral("Pulse"));

    const AnalysisSummary& summary = g_Summary;
    const QString statistics[][2] = {
        { Decimal(results->m_nSpO2EventCount), Decimal(results->m_nPulseEventCount) },
        { Decimal(results->m_nSpO2TotalDuration), Decimal(results->m_nPulseTotalDuration) },
        { Decimal(results->m_nSpO2AvgDuration), Decimal(results->m_nPulseAvgDuration) },
        { OneDecimal(results->m_fSpO2Index), OneDecimal(results->m_fPulseIndex) },
        { Decimal(results->m_nSpO2AvgMax), Decimal(results->m_nPulseAvgMax) },
        { Decimal(results->m_nSpO2AvgMin), Decimal(results->m_nPulseAvgMin) },
        { Decimal(results->m_nSpO2MaxStartDrop), Decimal(results->m_nPulseMaxStartDrop) },
        { Decimal(results->m_nSpO2MaxDuration), Decimal(results->m_nPulseMaxDuration) },
        { Decimal(summary.maxSpO2), Decimal(summary.maxPR) },
        { Decimal(summary.minSpO2), Decimal(summary.minPR) },
        { Decimal(summary.meanSpO2), Decimal(summary.meanPR) },
    };
    for (int i = 0; i < 11; ++i) {
        const int row = i + 2;
        DrawEventCell(dc, row, 1, w1, LoadStringRes(table_text::kTotalEvents + i));
        DrawEventCell(dc, row, 2, w2 + 5, statistics[i][0]);
        DrawEventCell(dc, row, 3, w3 + 5, statistics[i][1]);
    }

    const auto countText = [](const char* prefix, int threshold, int count) {
        return QString::fromLatin1(prefix) + Decimal(threshold) + QString::asprintf("         %d", count);
    };
    const QString counts[] = {
        countText("SpO2  >  ", results->m_nSaturationsHigh, summary.highSpO2Count),
        countText("SpO2  <  ", results->m_nSaturationsLow, summary.lowSpO2Count),
        countText("Pulse  >  ", results->m_nPrHigh, summary.highPrCount),
        countText("Pulse  <  ", results->m_nPrLow, summary.lowPrCount),
    };
    for (int i = 0; i < 4; ++i) {
        DrawEventCell(dc, i + 2, 4, w1, counts[i]);
        DrawEventCell(dc, i + 2, 5, w1, LoadStringRes(table_text::kTimes));
    }
    DrawEventCell(dc, 6, 4, w1, LoadStringRes(table_text::kDiagnose));

    // The rules as the settings stand now; the statistics are those of the last run.
    const int h = m_fontSmallText.CellHeight();
    const QString desaturationRule = LoadStringRes(table_text::kDesaturationRule)
        + SignedSettingText(ReadAnalysisSetting(kDesaturationsEventSetting))
        + LoadStringRes(table_text::kDesaturationRuleEnd);
    const QString pulseRule = LoadStringRes(table_text::kPulseRule)
        + SignedSettingText(ReadAnalysisSetting(kPulseEventSetting)) + QLatin1Char(' ')
        + LoadStringRes(table_text::kPulseRuleEnd);
    // Each sentence reaches down to the bottom of the box, so that no descender is cut.
    const int desaturationTop = box.top + 12 * kEventRowHeight + 1;
    const int pulseTop = box.top + 13 * kEventRowHeight + 1;
    const auto sentenceCell = [&](int top) {
        return TrendRect { box.left, top, box.right, std::max(box.bottom, top + h) };
    };
    DrawOpaqueText(dc, m_fontSmallText, desaturationRule, sentenceCell(desaturationTop), kTextSingleLine);
    DrawOpaqueText(dc, m_fontSmallText, pulseRule, sentenceCell(pulseTop), kTextSingleLine);
}

void CTZ418TableView::DrawGraphicSummary(QPainter& dc)
{
    const TrendRect& page = m_rcPage;
    const TrendRect area { page.left + 20, m_rcDates.bottom + 213, page.right - 10, page.bottom - 10 };
    DrawOpaqueText(dc, m_fontSmallLabel, LoadStringRes(table_text::kGraphicSummary), area, kTextSingleLine);
    DrawOpaqueText(dc, m_fontSmallText, LoadStringRes(table_text::kSpO2Scale),
        TrendRect { area.left, area.top + 14, area.right, area.bottom }, kTextSingleLine);

    const int y1 = area.top + 39;
    const int chartSpan = area.bottom - y1;
    const int chartHeight = Percent(chartSpan, 35);
    const int gap = Percent(chartSpan, 3);
    const int pulseOffset = Percent(chartSpan, 52);
    const int chartWidth = area.right - area.left - 20;
    // A page too narrow for one column of chart shows the captions alone.
    if (chartWidth < 1)
        return;
    const int sampleCount = CTZ418TrendView::RecordedSamples();
    const int decimation = sampleCount > chartWidth ? sampleCount / chartWidth : 1;

    DrawChannelChart(dc, 0, y1, chartHeight, decimation);
    TextOut(
        dc, m_fontSmallText, area.left, y1 + Percent(chartSpan, 45), LoadStringRes(table_text::kPulseScale));
    DrawChannelChart(dc, 1, y1 + pulseOffset, chartHeight, decimation);
    DrawTimeAxis(dc, y1 + pulseOffset + 8 * chartHeight / 7 + gap, chartWidth, decimation);
}

void CTZ418TableView::DrawChannelChart(QPainter& dc, int channel, int top, int chartHeight, int decimation)
{
    const ChannelScale& scale = channel == 0 ? kSpO2Scale : kPulseScale;
    const TrendRect& page = m_rcPage;
    const int left = page.left + 20;
    const int right = page.right - 10;
    const int x0 = left + 20;
    const int bottom = top + chartHeight;
    const int chartSpan = page.bottom - 10 - (m_rcDates.bottom + 213 + 39);
    const int gap = Percent(chartSpan, 3);
    const int bandHeight = Percent(chartSpan, 2);

    {
        PenScope pen(dc, SolidPen(Qt::black));
        DrawLineTo(dc, x0, top, x0, bottom);
        DrawLineTo(dc, x0, bottom, right, bottom);
    }
    {
        PenScope pen(dc, DottedPen());
        const int step = (scale.high - scale.low) / scale.divisions;
        for (int line = 0; line < scale.divisions; ++line) {
            const int y = top + line * chartHeight / scale.divisions;
            DrawLineTo(dc, x0, y, right, y);
            if (scale.labelled(line))
                TextOut(dc, m_fontSmallText, left, y - scale.labelRaise, Decimal(scale.high - line * step));
        }
    }
    TextOut(dc, m_fontSmallText, left, bottom - scale.labelRaise, Decimal(scale.low));

    const int sampleCount = CTZ418TrendView::RecordedSamples();
    const auto rowOf = [&](const SampleRecord& sample) {
        const int value = std::clamp(scale.valueOf(sample), scale.low, scale.high);
        return top + (scale.high - value) * chartHeight / (scale.high - scale.low);
    };
    if (sampleCount > 0) {
        std::vector<QPoint> points;
        points.reserve(static_cast<std::size_t>(std::min(sampleCount, (right - x0 + 2) * decimation)));
        points.emplace_back(x0 + 1, rowOf(g_Samples[0]));
        for (int n = 1; n < sampleCount; ++n) {
            const int x = x0 + (n - 1) / decimation;
            points.emplace_back(x, rowOf(g_Samples[n]));
            if (x > right)
                break;
        }
        if (points.size() > 1) {
            // The last line ends beyond the chart, on a point that is not drawn.
            dc.save();
            dc.setClipRect(QRect(page.left, page.top, right + 1 - page.left, page.Height()));
            dc.setPen(SolidPen(scale.color));
            dc.drawPolyline(points.data(), static_cast<int>(points.size()));
            dc.restore();
        }
    }

    const int bandTop = bottom + gap;
    const int bandBottom = bandTop + bandHeight;
    {
        PenScope pen(dc, SolidPen(Qt::black));
        if (bandHeight > 0 && right > x0)
            dc.drawRect(QRect(x0, bandTop, right - x0 - 1, bandHeight - 1));
    }
    TextOut(dc, m_fontSmallText, left - 12, bottom + bandHeight + scale.eventTextDrop,
        LoadStringRes(table_text::kEvent));
    if (const AnalysisResults* results = FrameAnalysisResults()) {
        PenScope pen(dc, SolidPen(scale.color));
        DrawEventMarks(dc, channel == 0 ? results->m_pSpO2Events : results->m_pPulseEvents, bandTop,
            bandBottom, decimation);
    }
}

void CTZ418TableView::DrawEventMarks(
    QPainter& dc, const EventNode* head, int bandTop, int bandBottom, int decimation)
{
    const int x0 = m_rcPage.left + 40;
    const int right = m_rcPage.right - 10;
    for (const EventNode* node = head; node; node = node->next) {
        int lastX = INT_MIN;
        const qint64 end = static_cast<qint64>(node->start) + node->duration;
        for (qint64 i = node->start; i < end; ++i) {
            const qint64 x = x0 + i / decimation;
            if (x > right)
                break;
            // Samples that share a column give one mark.
            if (x == lastX)
                continue;
            lastX = static_cast<int>(x);
            DrawLineTo(dc, lastX, bandTop, lastX, bandBottom);
        }
    }
}

void CTZ418TableView::DrawTimeAxis(QPainter& dc, int y, int chartWidth, int decimation)
{
    const int x0 = m_rcPage.left + 40;
    const int right = m_rcPage.right - 10;
    const int areaBottom = m_rcPage.bottom - 10;
    const int sampleCount = CTZ418TrendView::RecordedSamples();
    PenScope pen(dc, SolidPen(Qt::black));
    DrawLineTo(dc, x0, y, right, y);
    for (int m = 0; m < 10; ++m) {
        const int offset = m * chartWidth / 10;
        const int x = x0 + offset;
        if (m % 2 == 0) {
            DrawLineTo(dc, x, y, x, y + 2);
            continue;
        }
        DrawLineTo(dc, x, y, x, y + 4);
        const qint64 index = static_cast<qint64>(offset) * decimation;
        if (index < sampleCount)
            DrawOpaqueText(dc, m_fontSmallText, TrendTimeText(g_Samples[index]),
                TrendRect { x - 25, y + 1, x + 25, areaBottom + 1 }, kCentredText);
    }
}
