// The drawing of one trend page: header, SpO2 panel, pulse-rate panel, curves and cursor arrows.
// Every position comes from the client rectangle by fixed offsets and integer percentages.
#include "app/records.h"
#include "app/resource_library.h"
#include "app/units.h"
#include "views/trend_view.h"

#include <QPainter>
#include <vector>

namespace {
constexpr unsigned kCellText = kTextSingleLine | kTextVCenter;
constexpr unsigned kCentredText = kTextSingleLine | kTextVCenter | kTextCenter;

// The sample texts whose widths place the readout values.
const QString kDateWidthSample = QStringLiteral("2011/12/12");
const QString kTimeWidthSample = QStringLiteral("23:56:00");

// A one-line cell from x to right whose height is the font's cell.
TrendRect LineCell(const PageFont& font, int x, int top, int right)
{
    return TrendRect { x, top, right, top + font.CellHeight() };
}

int WidthIn(QPainter& dc, const QFont& font, const QString& text)
{
    FontScope scope(dc, font);
    return TextWidth(dc, text);
}

void DrawAxes(QPainter& dc, int x0, int top, int bottom, int right)
{
    PenScope pen(dc, SolidPen(kTrendAxisColor, 2));
    const QPoint corner[] = { QPoint(x0, top), QPoint(x0, bottom), QPoint(right, bottom) };
    dc.drawPolyline(corner, 3);
}

// Ticks and dashes are drawn in the painter's own thin black pen.
void DrawDash(QPainter& dc, int x, int y)
{
    DrawLineTo(dc, x, y, x + 4, y);
}

// The curve of one channel: sample p x s starts in column left + 1, sample p x s + k lies in column
// left + k, up to column right; nothing past the last sample is read.
template <typename RowOf>
void DrawChannelCurve(QPainter& dc, qint64 firstSample, int left, int right, const QColor& color, RowOf rowOf)
{
    const qint64 sampleCount = CTZ418TrendView::RecordedSamples();
    if (firstSample < 0 || firstSample >= sampleCount)
        return;
    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(std::max(right - left + 1, 1)));
    qint64 index = firstSample;
    points.emplace_back(left + 1, rowOf(g_Samples[index]));
    for (int x = left + 1; x <= right; ++x) {
        ++index;
        if (index > sampleCount - 1)
            break;
        points.emplace_back(x, rowOf(g_Samples[index]));
    }
    if (points.size() < 2)
        return;
    PenScope pen(dc, SolidPen(color));
    // Every sample's point is drawn, the page's last one included.
    dc.drawPolyline(points.data(), static_cast<int>(points.size()));
}
} // namespace

void CTZ418TrendView::DrawTrendPage(QPainter& dc)
{
    DrawTrendHeader(dc);
    DrawSpO2Panel(dc);
    DrawPulsePanel(dc);
    DrawCursorArrow(dc, m_nSpO2MarkX, m_nSpO2MarkY, m_bSpO2ArrowBelow, m_nSpO2ArrowLen);
    DrawCursorArrow(dc, m_nPulseMarkX, m_nPulseMarkY, m_bPulseArrowBelow, m_nPulseArrowLen);
}

void CTZ418TrendView::DrawTrendHeader(QPainter& dc)
{
    const int width = m_rcClient.Width();
    const int height = m_rcClient.Height();
    const TrendRect box { 10, 5, width - 10, Percent(height, 27) + 10 };
    m_rcHeader = box;
    const int b = box.bottom;
    FillRect(dc, box, kTrendHeaderColor);
    DrawRaisedOuterEdge(dc, box);

    const int y1 = box.top + Percent(b, 16);
    {
        DrawTextInCell(dc, m_fontTitle, g_strReportTitle, TrendRect { box.left + 10, box.top, box.right, y1 },
            kCellText);
    }
    {
        PenScope pen(dc, SolidPen(kTrendTitleRuleColor));
        DrawLineTo(dc, box.left, y1, box.right, y1);
        const int secondRule = y1 + Percent(b, 54) + 1;
        DrawLineTo(dc, box.left, secondRule, box.right, secondRule);
    }

    const int rowHeight = Percent(b, 11);
    const int left10 = box.left + 10;
    const int left36 = box.left + 10 + Percent(width, 36);
    const int left62 = box.left + Percent(width, 62);
    {
        const int a = m_fontCaption.AverageCharWidth();
        struct Label {
            int row;
            QString text;
            int left;
            int right;
        };
        const Label labels[] = {
            { 0, LoadStringRes(trend_text::kPatientData), left10, box.right },
            { 1, LoadStringRes(trend_text::kName), left10, left10 + 8 * a },
            { 1, LoadStringRes(trend_text::kGender), left36, left36 + 8 * a },
            { 1, LoadStringRes(trend_text::kAge), left62, left62 + 5 * a },
            { 2, QStringLiteral("ID : "), left10, left10 + 5 * a },
            { 2, LoadStringRes(trend_text::kHeight), left36, left36 + 100 },
            { 2, LoadStringRes(trend_text::kWeight), left62, left62 + 100 },
            { 3, LoadStringRes(trend_text::kPhysician), left10, left62 + 100 },
            { 4, LoadStringRes(trend_text::kNote1), left10, left10 + Percent(width, 39) },
            { 4, LoadStringRes(trend_text::kNote2), box.left + Percent(width, 46), box.right },
        };
        for (const Label& label : labels) {
            const int top = y1 + 1 + label.row * rowHeight;
            DrawTextInCell(dc, m_fontCaption, label.text,
                TrendRect { label.left, top, label.right, top + rowHeight }, kTextPlain);
        }
    }

    const int nameTop = y1 + rowHeight;
    const int idTop = y1 + 2 * rowHeight;
    const int physicianTop = y1 + 3 * rowHeight + Percent(b, 1);
    const int notesTop = physicianTop + rowHeight;
    const int notesBottom = notesTop + Percent(b, 10);
    {
        const int a = m_fontValue.AverageCharWidth();
        const PatientRecord& patient = g_CurPatient;
        const int shownUnits = ShownUnitSystem();
        const int heightLeft = box.left + Percent(width, 36) + 75;
        const int weightLeft = left62 + 70;
        const int ageLeft = left62 + 50;
        const int note1Left = box.left + 70;
        struct Value {
            QString text;
            int left;
            int top;
            int right;
            int bottom;
        };
        const Value values[] = {
            { FieldText(patient.name), box.left + 70, nameTop, box.right, nameTop + rowHeight },
            { LoadStringRes(patient.gender != 0 ? trend_text::kFemale : trend_text::kMale),
                box.left + Percent(width, 36) + 85, nameTop, left62, nameTop + rowHeight },
            { QString::number(patient.age), ageLeft, nameTop, ageLeft + 5 * a, nameTop + rowHeight },
            { QString::number(patient.id), box.left + 70, idTop, box.left + 70 + 20 * a, idTop + rowHeight },
            { HeightText(patient.height, patient.unitSystem, shownUnits), heightLeft, idTop,
                heightLeft + 8 * a, idTop + rowHeight },
            { WeightText(patient.weight, patient.unitSystem, shownUnits), weightLeft, idTop, weightLeft + 100,
                idTop + rowHeight },
            { FieldText(patient.physician), box.left + 105, physicianTop, box.right - 10, notesTop },
            { FieldText(patient.note1), note1Left, notesTop, note1Left + Percent(width, 39), notesBottom },
            { FieldText(patient.note2), box.left + Percent(width, 46) + 60, notesTop, box.right - 10,
                notesBottom },
        };
        for (const Value& value : values)
            DrawTextInCell(dc, m_fontValue, value.text,
                TrendRect { value.left, value.top, value.right, value.bottom }, kCellText);
    }

    const int dateTop = notesBottom + Percent(b, 3);
    const int dateBottom = dateTop + Percent(b, 10);
    {
        const std::pair<int, int> dateLabels[] = {
            { trend_text::kStartDate, left10 },
            { trend_text::kStartTime, left10 + Percent(width, 24) },
            { trend_text::kEndDate, box.left + Percent(width, 48) },
            { trend_text::kEndTime, box.left + Percent(width, 73) },
        };
        for (const auto& [id, left] : dateLabels)
            DrawTextInCell(dc, m_fontCaption, LoadStringRes(id),
                TrendRect { left, dateTop, box.right, dateBottom }, kCellText);
        DrawTextInCell(dc, m_fontCaption, LoadStringRes(trend_text::kComments),
            TrendRect { left10, dateBottom, box.right, b - 2 }, kCellText);
    }
    {
        // An empty recording has no first or last sample: its start and end stay blank.
        QString startDate, startTime, endDate, endTime;
        if (const int sampleCount = RecordedSamples(); sampleCount > 0) {
            const SampleRecord& first = g_Samples[0];
            const SampleRecord& last = g_Samples[sampleCount - 1];
            startDate = TrendDateText(first);
            startTime = TrendTimeText(first);
            endDate = TrendDateText(last);
            endTime = TrendTimeText(last);
        }
        const int valueTop = box.top + Percent(b, 75);
        const int valueBottom = Percent(b, 85);
        const std::pair<const QString&, int> dateValues[] = {
            { startDate, box.left + 140 },
            { startTime, box.left + Percent(width, 24) + 150 },
            { endDate, box.left + Percent(width, 48) + 108 },
            { endTime, box.left + Percent(width, 73) + 118 },
        };
        for (const auto& [text, left] : dateValues)
            DrawTextInCell(
                dc, m_fontValue, text, TrendRect { left, valueTop, box.right, valueBottom }, kCellText);
        DrawTextInCell(dc, m_fontValue, FieldText(g_CurPatient.comments),
            TrendRect { box.left + 140, Percent(b, 85) + 1, box.right, b - 2 }, kCellText);
    }
}

void CTZ418TrendView::DrawTimeAxis(
    QPainter& dc, int x0, int bottom, int oddTick, int evenTick, int labelTop, int labelBottom)
{
    const int minutes = m_nSamplesPerPage / 60;
    const qint64 firstSample = FirstSampleOfPage();
    for (int n = 1; n <= 2 * minutes; ++n) {
        const int x = x0 + 30 * n;
        if (n % 2 != 0) {
            DrawLineTo(dc, x, bottom, x, bottom + oddTick);
            continue;
        }
        DrawLineTo(dc, x, bottom, x, bottom + evenTick);
        const qint64 index = firstSample + 30 * n;
        if (index < RecordedSamples())
            DrawTextInCell(dc, m_fontAxis, TrendTimeText(g_Samples[index]),
                TrendRect { x - 25, bottom + labelTop, x + 25, bottom + labelBottom }, kCentredText);
    }
}

void CTZ418TrendView::DrawSpO2Panel(QPainter& dc)
{
    const int width = m_rcClient.Width();
    const int height = m_rcClient.Height();
    const int chartHeight = ChartHeight();
    const TrendRect& box = m_rcHeader;
    const TrendRect panel { box.left, box.bottom + 10, box.right,
        box.bottom + (height - box.bottom) / 2 + 5 };
    m_rcSpO2Panel = panel;
    const int panelHeight = panel.Height();
    FillRect(dc, panel, kTrendSpO2PanelColor);
    DrawRaisedOuterEdge(dc, panel);
    m_nSamplesPerPage = SamplesPerPageForWidth(width);
    const int s = m_nSamplesPerPage;

    const int captionTop = panel.top + Percent(panelHeight, 9);
    const int captionBottom = captionTop + Percent(panelHeight, 8);
    const int dateWidth = WidthIn(dc, m_fontValue, kDateWidthSample);
    const int shift = std::max(0, Percent(width, 29) + 110 + dateWidth - Percent(width, 53) + 90);
    {
        const std::pair<QString, int> captions[] = {
            { LoadStringRes(trend_text::kSpO2Caption), panel.left + 10 },
            { LoadStringRes(trend_text::kRecordDate), panel.left + 10 + Percent(width, 29) - 80 },
            { LoadStringRes(trend_text::kRecordTime), panel.left + Percent(width, 53) + shift - 80 },
            { QStringLiteral("SpO2 : "), panel.left + Percent(width, 78) + 10 },
        };
        for (const auto& [text, left] : captions)
            DrawTextInCell(dc, m_fontCaption, text,
                TrendRect { left, captionTop, panel.right, captionBottom }, kTextSingleLine);
    }
    {
        const std::pair<const QString&, int> readout[] = {
            { m_strDate, panel.left + Percent(width, 29) + 110 },
            { m_strTime, panel.left + Percent(width, 53) + 115 + shift },
            { m_strSpO2, panel.left + Percent(width, 78) + 65 },
        };
        for (const auto& [text, left] : readout)
            DrawTextInCell(
                dc, m_fontValue, text, LineCell(m_fontValue, left, captionTop, panel.right), kTextSingleLine);
    }

    const int x0 = panel.left + 60;
    const int top = panel.top + Percent(panelHeight, 27);
    const int bottom = top + chartHeight;
    DrawAxes(dc, x0, top, bottom, panel.right);

    const int step = chartHeight / 5;
    {
        for (int i = 0; i <= 5; ++i) {
            const int y = top + i * step;
            const int tickY = i == 5 ? bottom : y;
            DrawLineTo(dc, panel.left + 45, tickY, x0, tickY);
            if (i < 5) {
                for (int k = 1; 20 * k < s + 16 && k <= s - 31; ++k)
                    DrawDash(dc, x0 + 20 * k, y);
            }
            DrawTextInCell(dc, m_fontValue, QString::number((5 - i) * 20),
                TrendRect { panel.left + 10, y - 10, panel.left + 45, y + 10 }, kCentredText);
        }
    }
    DrawTimeAxis(dc, x0, bottom, Percent(panelHeight, 2), Percent(panelHeight, 3), Percent(panelHeight, 3),
        Percent(panelHeight, 7));
    DrawSpO2Curve(dc, x0, top, x0 + s, bottom);
}

void CTZ418TrendView::DrawPulsePanel(QPainter& dc)
{
    const int height = m_rcClient.Height();
    const int chartHeight = ChartHeight();
    const TrendRect& above = m_rcSpO2Panel;
    const TrendRect panel { above.left, above.bottom + 10, above.right, height - 5 };
    m_rcPulsePanel = panel;
    const int panelHeight = panel.Height();
    FillRect(dc, panel, kTrendPulsePanelColor);
    DrawRaisedOuterEdge(dc, panel);
    const int s = m_nSamplesPerPage;

    // The caption items follow each other, each advanced by its measured width and a gap.
    const int captionTop = panel.top + Percent(panelHeight, 6);
    struct Item {
        QString text;
        const PageFont* font;
        int advance; // measured width plus gap; the last item needs none
    };
    const int dateAdvance = WidthIn(dc, m_fontValue, kDateWidthSample) + 50;
    const int timeAdvance = WidthIn(dc, m_fontValue, kTimeWidthSample) + 50;
    const QString pulseCaption = LoadStringRes(trend_text::kPulseCaption);
    const QString recordDate = LoadStringRes(trend_text::kRecordDate);
    const QString recordTime = LoadStringRes(trend_text::kRecordTime);
    const QString prLabel = QStringLiteral("PR : ");
    const Item items[] = {
        { pulseCaption, &m_fontCaption, WidthIn(dc, m_fontCaption, pulseCaption) + 50 },
        { recordDate, &m_fontCaption, WidthIn(dc, m_fontCaption, recordDate) + 30 },
        { m_strDate, &m_fontValue, dateAdvance },
        { recordTime, &m_fontCaption, WidthIn(dc, m_fontCaption, recordTime) + 30 },
        { m_strTime, &m_fontValue, timeAdvance },
        { prLabel, &m_fontCaption, WidthIn(dc, m_fontCaption, prLabel) + 30 },
        { m_strPulse, &m_fontValue, 0 },
    };
    int x = panel.left + Percent(panelHeight, 6);
    for (const Item& item : items) {
        DrawTextInCell(
            dc, *item.font, item.text, LineCell(*item.font, x, captionTop, panel.right), kTextSingleLine);
        x += item.advance;
    }

    const int x0 = panel.left + 60;
    const int top = panel.top + Percent(height, 7);
    const int bottom = top + chartHeight;
    DrawAxes(dc, x0, top, bottom, panel.right);

    const int step = chartHeight / 6;
    {
        for (int i = 0; i <= 6; ++i) {
            const int y = i == 6 ? bottom : top + i * step;
            const int tickLeft = panel.left + (i == 2 || i == 4 ? 55 : 45);
            DrawLineTo(dc, tickLeft, y, x0, y);
            const int halfCell = Percent(panelHeight, 5);
            DrawTextInCell(dc, m_fontValue, QString::number((6 - i) * 50),
                TrendRect { panel.left + 10, y - halfCell, panel.left + 45, y + halfCell }, kCentredText);
            if (i < 6) {
                for (int j = 1; (chartHeight * j) / 6 + 4 < s + step && j <= s - 31; ++j)
                    DrawDash(dc, x0 + (chartHeight * j) / 6, y);
            }
        }
    }
    DrawTimeAxis(
        dc, x0, bottom, Percent(panelHeight, 2), 8, Percent(panelHeight, 4), Percent(panelHeight, 9));
    DrawPulseCurve(dc, x0, top, x0 + s, bottom);
}

void CTZ418TrendView::DrawSpO2Curve(QPainter& dc, int left, int top, int right, int bottom)
{
    m_rcSpO2Chart = TrendRect { left, top, right + 1, bottom };
    const int chartHeight = ChartHeight();
    DrawChannelCurve(
        dc, FirstSampleOfPage(), left, right, kTrendSpO2CurveColor, [&](const SampleRecord& sample) {
            return SpO2Row(bottom, std::min<int>(sample.spo2, 100), chartHeight);
        });
}

void CTZ418TrendView::DrawPulseCurve(QPainter& dc, int left, int top, int right, int bottom)
{
    m_rcPulseChart = TrendRect { left, top, right + 1, bottom };
    const int chartHeight = ChartHeight();
    DrawChannelCurve(dc, FirstSampleOfPage(), left, right, kTrendPulseCurveColor,
        [&](const SampleRecord& sample) { return PulseRow(bottom, sample.pulseRate, chartHeight); });
}

void CTZ418TrendView::DrawCursorArrow(QPainter& dc, int x, int y, int below, int length)
{
    PenScope pen(dc, SolidPen(kTrendArrowColor));
    const int direction = below == 1 ? 1 : -1;
    DrawLineTo(dc, x, y, x, y + direction * length);
    DrawLineTo(dc, x - 5, y + direction * 5, x, y);
    DrawLineTo(dc, x + 5, y + direction * 5, x, y);
}
