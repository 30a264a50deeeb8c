// The drawing of one table page: header, grid and the rows of the current page. Every position
// comes from the client rectangle by fixed offsets, integer percentages and the fonts' metrics.
#include "app/records.h"
#include "app/resource_library.h"
#include "app/units.h"
#include "views/table_view.h"
#include "views/trend_view.h"

#include <QPainter>
#include <algorithm>
#include <climits>

namespace {
constexpr unsigned kCellText = kTextSingleLine | kTextVCenter;
constexpr unsigned kCentredText = kTextSingleLine | kTextVCenter | kTextCenter;

// One text in its cell: left to right, from top down by the line height.
struct TextCell {
    QString text;
    int left;
    int top;
    int right;
};

// Each line is the font's cell high.
template <std::size_t N>
void DrawLines(QPainter& dc, const PageFont& font, const TextCell (&cells)[N], unsigned format)
{
    for (const TextCell& cell : cells)
        DrawTextInCell(dc, font, cell.text,
            TrendRect { cell.left, cell.top, cell.right, cell.top + font.CellHeight() }, format);
}
} // namespace

void CTZ418TableView::DrawTitleAndPatientBlock(QPainter& dc, const TrendRect& page, const PageFont& labelFont)
{
    PenScope pen(dc, SolidPen(Qt::black));
    {
        const int h = m_fontTitle.CellHeight();
        m_rcTitle
            = TrendRect { page.left + 20, page.top, page.right - 10, page.top + static_cast<int>(h * 1.6) };
        DrawTextInCell(dc, m_fontTitle, g_strReportTitle, m_rcTitle, kCellText);
        DrawLineTo(dc, page.left + 10, m_rcTitle.bottom - 5, page.right - 10, m_rcTitle.bottom - 5);
    }
    const int h = labelFont.CellHeight();
    const int top = m_rcTitle.bottom + 1;
    m_rcPatient = TrendRect { page.left + 10, top, page.right - 10, top + 5 * h + 3 };
    DrawLineTo(dc, page.left + 10, m_rcPatient.bottom + 5, page.right - 10, m_rcPatient.bottom + 5);
}

void CTZ418TableView::DrawPatientLabels(
    QPainter& dc, const PageFont& font, int pageWidth, int genderChars, int ageChars)
{
    const TrendRect& p = m_rcPatient;
    const int h = font.CellHeight();
    const int a = font.AverageCharWidth();
    const int left10 = p.left + 10;
    const int left36 = p.left + Percent(pageWidth, 36);
    const int left62 = p.left + Percent(pageWidth, 62);
    const int left46 = p.left + Percent(pageWidth, 46);
    const auto line = [&](int n) { return p.top + 1 + (n - 1) * h; };
    const TextCell labels[] = {
        { LoadStringRes(trend_text::kPatientData), left10, line(1), p.right },
        { LoadStringRes(trend_text::kName), left10, line(2), left10 + 8 * a },
        { LoadStringRes(trend_text::kGender), left36, line(2), left36 + genderChars * a },
        { LoadStringRes(trend_text::kAge), left62, line(2), left62 + ageChars * a },
        { QStringLiteral("ID : "), left10, line(3), left10 + 5 * a },
        { LoadStringRes(trend_text::kHeight), left36, line(3), left36 + 100 },
        { LoadStringRes(trend_text::kWeight), left62, line(3), left62 + 100 },
        { LoadStringRes(trend_text::kPhysician), left10, line(4), left62 + 100 },
        { LoadStringRes(trend_text::kNote1), left10, line(5), left10 + Percent(pageWidth, 39) },
        { LoadStringRes(trend_text::kNote2), left46, line(5), p.right - 10 },
    };
    DrawLines(dc, font, labels, kTextPlain);
}

CTZ418TableView::PatientValueLines CTZ418TableView::ValueLines(const PageFont& font, int pageWidth) const
{
    const TrendRect& p = m_rcPatient;
    PatientValueLines lines {};
    lines.h = font.CellHeight();
    lines.a = font.AverageCharWidth();
    lines.m = font.MaxCharWidth();
    lines.line2 = p.top + lines.h + 2;
    lines.line3 = lines.line2 + lines.h;
    lines.line4 = lines.line3 + lines.h + 3;
    lines.line5 = lines.line4 + lines.h;
    lines.left36 = p.left + Percent(pageWidth, 36);
    lines.left62 = p.left + Percent(pageWidth, 62);
    return lines;
}

void CTZ418TableView::DrawTableHeader(QPainter& dc)
{
    const TrendRect& c = m_rcClient;
    const int w = c.Width();
    DrawTitleAndPatientBlock(dc, c, m_fontLabel);
    DrawPatientLabels(dc, m_fontLabel, w, 8, 5);

    const TrendRect& p = m_rcPatient;
    const PatientRecord& patient = g_CurPatient;
    const int shownUnits = ShownUnitSystem();
    {
        const auto [h, a, m, line2, line3, line4, line5, left36, left62] = ValueLines(m_fontText, w);
        const int note2Left = p.left + Percent(w, 46) + 60;
        const TextCell values[] = {
            { FieldText(patient.name), p.left + 70, line2, p.left + 70 + 30 * m },
            { LoadStringRes(patient.gender != 0 ? trend_text::kFemale : trend_text::kMale), left36 + 75,
                line2, left62 },
            { QString::number(patient.age), left62 + 50, line2, left62 + 50 + 5 * a },
            { QString::number(patient.id), p.left + 70, line3, p.left + 70 + 20 * a },
            { HeightText(patient.height, patient.unitSystem, shownUnits), left36 + 75, line3,
                left36 + 75 + 8 * a },
            { WeightText(patient.weight, patient.unitSystem, shownUnits), left62 + 70, line3, left62 + 170 },
            { FieldText(patient.physician), p.left + 105, line4, p.right - 10 },
            { FieldText(patient.note1), p.left + 70, line5, p.left + 70 + Percent(w, 39) },
            { FieldText(patient.note2), note2Left, line5, p.right - 10 },
        };
        DrawLines(dc, m_fontText, values, kCellText);
    }

    m_rcDates = TrendRect { c.left + 10, p.bottom + 5, c.right - 10, p.bottom + 45 };
    const TrendRect& d = m_rcDates;
    const int left24 = d.left + Percent(w, 24);
    const int left48 = d.left + Percent(w, 48);
    const int left73 = d.left + Percent(w, 73);
    {
        const int h = m_fontLabel.CellHeight();
        const int line1 = d.top + 5;
        const TextCell labels[] = {
            { LoadStringRes(trend_text::kStartDate), d.left + 10, line1, d.right },
            { LoadStringRes(trend_text::kStartTime), left24, line1, d.right },
            { LoadStringRes(trend_text::kEndDate), left48, line1, d.right },
            { LoadStringRes(trend_text::kEndTime), left73, line1, d.right },
            { LoadStringRes(trend_text::kComments), d.left + 10, line1 + h, d.right },
        };
        DrawLines(dc, m_fontLabel, labels, kCellText);
    }
    const int h = m_fontText.CellHeight();
    const int line1 = d.top + 5;
    // An empty recording has no first or last sample: its start and end stay blank.
    QString startDate, startTime, endDate, endTime;
    if (const int sampleCount = CTZ418TrendView::RecordedSamples(); sampleCount > 0) {
        const SampleRecord& first = g_Samples[0];
        const SampleRecord& last = g_Samples[sampleCount - 1];
        startDate = TrendDateText(first);
        startTime = TrendTimeText(first);
        endDate = TrendDateText(last);
        endTime = TrendTimeText(last);
    }
    const TextCell values[] = {
        { startDate, d.left + 130, line1, d.right },
        { startTime, left24 + 128, line1, d.right },
        { endDate, left48 + 98, line1, d.right },
        { endTime, left73 + 108, line1, d.right },
        { FieldText(patient.comments), d.left + 130, line1 + h + 1, d.right },
    };
    DrawLines(dc, m_fontText, values, kCellText);
}

void CTZ418TableView::DrawTableGrid(QPainter& dc)
{
    const TrendRect& c = m_rcClient;
    m_rcTable = TrendRect { c.left + 10, m_rcDates.bottom, c.right - 10, c.bottom };
    const TrendRect& g = m_rcTable;
    const int half = g.Width() / 2;
    const int col = half / 5;
    const int r = BandCount(g.Height());
    const auto bandTop = [&](int band) { return g.top + kTableBandHeight * band; };
    // Without a second band the table has no cells and no closing line.
    if (r <= 1)
        return;

    PenScope pen(dc, SolidPen(kTableGridColor));
    const QString headings[] = { LoadStringRes(table_text::kItem), LoadStringRes(table_text::kDate),
        LoadStringRes(table_text::kTime), QStringLiteral("SpO2"), QStringLiteral("PR") };
    for (int group = 0; group < 2; ++group) {
        const int x0 = g.left + group * half;
        const int groupRight = x0 + 5 * col;
        for (int band = 1; band < r; ++band) {
            for (int cell = 0; cell < 5; ++cell) {
                const int left = x0 + cell * col;
                // A one-pixel outline inside the cell: its first and last rows and columns.
                dc.drawRect(QRect(left, bandTop(band), col - 1, kTableBandHeight - 1));
            }
            DrawLineTo(dc, groupRight, bandTop(band), groupRight, bandTop(band + 1));
        }
        DrawLineTo(dc, x0, bandTop(r), groupRight, bandTop(r));
        for (int cell = 0; cell < 5; ++cell) {
            const int left = x0 + cell * col;
            DrawTextInCell(dc, m_fontLabel, headings[cell],
                TrendRect { left, bandTop(1), left + col, bandTop(2) }, kCentredText);
        }
    }
}

void CTZ418TableView::DrawTableRows(QPainter& dc)
{
    const TrendRect& g = m_rcTable;
    const int half = g.Width() / 2;
    const int col = half / 5;
    const int r = BandCount(g.Height());
    const qint64 sampleCount = CTZ418TrendView::RecordedSamples();
    for (int group = 0; group < 2; ++group) {
        const int x0 = g.left + group * half;
        for (int band = 2; band < r; ++band) {
            const qint64 n = RowNumber(group, g_nCurPage, r, band);
            g_nTableRowIndex = static_cast<int>(std::clamp<qint64>(n, INT_MIN, INT_MAX));
            if (n > sampleCount)
                break;
            // A page before the first (never reached by paging) shows no rows.
            if (n < 1)
                continue;
            const SampleRecord& sample = g_Samples[n - 1];
            const QString texts[] = { QString::number(n), TrendDateText(sample), TrendTimeText(sample),
                QString::number(sample.spo2), QString::number(sample.pulseRate) };
            const int top = g.top + kTableBandHeight * band;
            for (int cell = 0; cell < 5; ++cell) {
                const int left = x0 + cell * col;
                DrawTextInCell(dc, m_fontRow, texts[cell],
                    TrendRect { left, top, left + col, top + kTableBandHeight }, kCentredText);
            }
        }
    }
}
