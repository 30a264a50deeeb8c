// The trend page as pixels: layout, colours, curves, scales, time labels and the header dates.
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "platform/registry.h"
#include "support_trend.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
const QColor kBlack(0, 0, 0);

// The client of the page checks: 1000 x 700 gives 840 samples per page and 140-pixel charts.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kChartLeft = 70;
constexpr int kSpO2Top = 275;
constexpr int kSpO2Bottom = 415;
constexpr int kPulseTop = 513;
constexpr int kPulseBottom = 653;

// Renders text as the page does into a cell filled with background, for comparison with a page.
QImage ExpectedCell(const PageFont& font, const QString& text, const TrendRect& cell,
    const QColor& background, unsigned format)
{
    QImage image = NewPageBitmap(cell.Width(), cell.Height());
    image.fill(background);
    QPainter painter(&image);
    DrawTextInCell(painter, font, text, TrendRect { 0, 0, cell.Width(), cell.Height() }, format);
    return image;
}

QImage CellOf(const QImage& page, const TrendRect& cell)
{
    return page.copy(cell.ToQRect());
}
} // namespace

TEST(TrendPage, LayoutAtThousandBySevenHundred)
{
    LoadConstantRecording(1000, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    const QImage page = harness.Paint();
    const CTZ418TrendView& view = harness.View();

    EXPECT_EQ(view.m_rcHeader, (TrendRect { 10, 5, 990, 199 }));
    EXPECT_EQ(view.m_rcSpO2Panel, (TrendRect { 10, 209, 990, 454 }));
    EXPECT_EQ(view.m_rcPulsePanel, (TrendRect { 10, 464, 990, 695 }));
    EXPECT_EQ(view.m_rcSpO2Chart, (TrendRect { kChartLeft, kSpO2Top, 911, kSpO2Bottom }));
    EXPECT_EQ(view.m_rcPulseChart, (TrendRect { kChartLeft, kPulseTop, 911, kPulseBottom }));
    EXPECT_EQ(view.m_nSamplesPerPage, 840);

    struct Spot {
        int x;
        int y;
        QColor color;
        const char* what;
    };
    const Spot spots[] = {
        { 3, 3, kTrendPageColor, "page outside the boxes" },
        { 500, 204, kTrendPageColor, "gap between header and SpO2 panel" },
        { 500, 459, kTrendPageColor, "gap between the panels" },
        { 500, 697, kTrendPageColor, "below the pulse-rate panel" },
        { 985, 190, kTrendHeaderColor, "header fill" },
        { 985, 300, kTrendSpO2PanelColor, "SpO2 panel fill" },
        { 985, 560, kTrendPulsePanelColor, "pulse-rate panel fill" },
        { 500, 5, kEdgeLight, "header top edge" },
        { 10, 100, kEdgeLight, "header left edge" },
        { 500, 198, kEdgeDark, "header bottom edge, the last row inside" },
        { 989, 100, kEdgeDark, "header right edge, the last column inside" },
        { 500, 36, kTrendTitleRuleColor, "first title rule" },
        { 500, 144, kTrendTitleRuleColor, "second title rule" },
        { kChartLeft, 300, kTrendAxisColor, "SpO2 vertical axis" },
        { 500, kSpO2Bottom, kTrendAxisColor, "SpO2 time axis" },
        { kChartLeft, 560, kTrendAxisColor, "pulse-rate vertical axis" },
        { 960, kPulseBottom, kTrendAxisColor, "pulse-rate time axis reaches the panel's right" },
        { 60, kSpO2Top, kBlack, "SpO2 scale tick of 100" },
        { 91, kSpO2Top + 28, kBlack, "first dash of the 80 grid line" },
        { 95, kSpO2Top + 28, kTrendSpO2PanelColor, "gap after a 4-pixel dash" },
        { kChartLeft + 30, kSpO2Bottom + 3, kBlack, "short time tick" },
        { kChartLeft + 30, kSpO2Bottom + 5, kTrendSpO2PanelColor, "short tick ends at 2 % of the panel" },
        { kChartLeft + 60, kSpO2Bottom + 6, kBlack, "long time tick" },
        { 60, kPulseTop + 46, kTrendPulsePanelColor, "short pulse tick at 200 starts at 55" },
        { 60, kPulseTop + 23, kBlack, "full pulse tick at 250" },
        { 500, 280, kTrendSpO2CurveColor, "SpO2 97 on row 280" },
        { 500, 620, kBlack, "pulse rate 72 on row 620" },
        { 500, 279, kTrendSpO2PanelColor, "nothing above the SpO2 curve" },
        { 500, 281, kTrendSpO2PanelColor, "nothing below the SpO2 curve" },
        { 500, 619, kTrendPulsePanelColor, "nothing above the pulse curve" },
    };
    for (const Spot& spot : spots)
        EXPECT_EQ(page.pixelColor(spot.x, spot.y), spot.color)
            << spot.what << " at " << spot.x << "," << spot.y;
}

// Each label shows its own sample's time stamp: a 5-minute gap after sample 59 moves every later
// label by 5 minutes, and no label is drawn for a sample the recording does not have.
TEST(TrendPage, TimeLabelsShowEachSamplesOwnStamp)
{
    LoadRecording(130, [](int) { return std::pair(95, 70); });
    for (int i = 60; i < 130; ++i)
        g_Samples[i] = TestSample(i + 300, 95, 70);
    TrendHarness harness(kWidth, kHeight);
    const QImage page = harness.Paint();
    const CTZ418TrendView& view = harness.View();

    struct Label {
        int n; // tick number: sample 30 n, at x = chart left + 30 n
        QString text;
    };
    const Label labels[] = { { 2, "23:06:00" }, { 4, "23:07:00" }, { 6, "" } };
    for (const Label& label : labels) {
        const int x = kChartLeft + 30 * label.n;
        const TrendRect spo2Cell { x - 25, kSpO2Bottom + 7, x + 25, kSpO2Bottom + 17 };
        const TrendRect pulseCell { x - 25, kPulseBottom + 9, x + 25, kPulseBottom + 20 };
        const unsigned centred = kTextSingleLine | kTextVCenter | kTextCenter;
        EXPECT_EQ(CellOf(page, spo2Cell),
            ExpectedCell(view.m_fontAxis, label.text, spo2Cell, kTrendSpO2PanelColor, centred))
            << "SpO2 label " << label.n;
        EXPECT_EQ(CellOf(page, pulseCell),
            ExpectedCell(view.m_fontAxis, label.text, pulseCell, kTrendPulsePanelColor, centred))
            << "pulse label " << label.n;
    }
    const QRect firstLabel(kChartLeft + 60 - 25, kSpO2Bottom + 7, 50, 10);
    EXPECT_FALSE(AllPixelsOf(page, firstLabel, kTrendSpO2PanelColor)) << "the label is drawn at all";
}

TEST(TrendPage, SpO2AboveHundredIsDrawnOnTheTopEdge)
{
    struct Case {
        int spo2;
        int row;
    };
    const Case cases[] = { { 127, kSpO2Top }, { 100, kSpO2Top }, { 97, 280 }, { 0, kSpO2Bottom } };
    for (const Case& c : cases) {
        LoadConstantRecording(900, c.spo2, 72);
        TrendHarness harness(kWidth, kHeight);
        const QImage page = harness.Paint();
        EXPECT_EQ(page.pixelColor(500, c.row), kTrendSpO2CurveColor) << "SpO2 " << c.spo2;
        EXPECT_FALSE(AnyPixelOf(page, QRect(500, 209, 1, c.row - 209), kTrendSpO2CurveColor))
            << "SpO2 " << c.spo2;
    }
}

// A recording shorter than a page: the curves end in the column of the last sample.
TEST(TrendPage, CurvesEndAtTheLastSample)
{
    LoadConstantRecording(100, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    const QImage page = harness.Paint();
    EXPECT_EQ(page.pixelColor(kChartLeft + 1, 280), kTrendSpO2CurveColor);
    EXPECT_EQ(page.pixelColor(kChartLeft + 99, 280), kTrendSpO2CurveColor);
    EXPECT_FALSE(AnyPixelOf(page, QRect(kChartLeft + 100, kSpO2Top, 841 - 100, 141), kTrendSpO2CurveColor));
    EXPECT_EQ(page.pixelColor(kChartLeft + 99, 620), kBlack);
    EXPECT_TRUE(AllPixelsOf(page, QRect(kChartLeft + 100, 615, 841 - 100, 10), kTrendPulsePanelColor));
}

// The last column of a page shows the first sample of the next page, which starts its curve there.
TEST(TrendPage, NeighbouringPagesShareTheirEdgeSample)
{
    LoadRecording(2000, [](int i) { return std::pair(i == 840 ? 60 : 95, 72); });
    const int edgeRow = CTZ418TrendView::SpO2Row(kSpO2Bottom, 60, 140);
    const int plainRow = CTZ418TrendView::SpO2Row(kSpO2Bottom, 95, 140);
    TrendHarness harness(kWidth, kHeight);
    QImage page = harness.Paint();
    EXPECT_EQ(page.pixelColor(kChartLeft + 840, edgeRow), kTrendSpO2CurveColor) << "page 0, last column";

    harness.View().OnPageDown();
    page = harness.Paint();
    EXPECT_EQ(page.pixelColor(kChartLeft + 1, edgeRow), kTrendSpO2CurveColor)
        << "page 1 starts at sample 840";
    EXPECT_EQ(page.pixelColor(kChartLeft + 1, plainRow), kTrendSpO2CurveColor) << "then sample 841";
    EXPECT_FALSE(AnyPixelOf(page, QRect(kChartLeft + 3, edgeRow, 838, 1), kTrendSpO2CurveColor));
}

// The third page of 1,801 samples at 900 per page holds only the last sample, already drawn as the
// end of page 2; a page beyond the data (after widening the window) is empty as well.
TEST(TrendPage, PagesWithoutDataDrawNoCurveAndNoLabels)
{
    struct Case {
        int width;
        int page;
    };
    for (const Case& c : { Case { 1024, 2 }, Case { kWidth, 7 } }) {
        LoadConstantRecording(1801, 97, 72);
        TrendHarness harness(c.width, kHeight);
        g_nCurPage = c.page;
        const QImage page = harness.Paint();
        const CTZ418TrendView& view = harness.View();
        EXPECT_FALSE(AnyPixelOf(page, page.rect(), kTrendSpO2CurveColor)) << "page " << c.page;
        const TrendRect labels { view.m_rcSpO2Chart.left + 31, view.m_rcSpO2Chart.bottom + 7,
            view.m_rcSpO2Chart.right, view.m_rcSpO2Chart.bottom + 17 };
        EXPECT_TRUE(AllPixelsOf(page, labels.ToQRect(), kTrendSpO2PanelColor)) << "page " << c.page;
    }
}

// Start and end come from the first and last sample; an empty recording leaves them blank.
TEST(TrendPage, HeaderShowsTheRecordingsStartAndEnd)
{
    const unsigned cellText = kTextSingleLine | kTextVCenter;
    // Date values: the band from 154 to 169; each value's cell reaches to the header's right edge,
    // compared here up to the next date label.
    struct Value {
        int left;
        int nextLabel;
        QString text;
    };
    const Value values[] = {
        { 150, 260, "2011/12/12" },
        { 400, 490, "23:00:00" },
        { 598, 740, "2011/12/13" },
        { 858, 985, "00:06:39" },
    };
    LoadConstantRecording(4000, 95, 70);
    {
        TrendHarness harness(kWidth, kHeight);
        const QImage page = harness.Paint();
        for (const Value& value : values) {
            const TrendRect cell { value.left, 154, 990, 169 };
            const QRect compared(0, 0, value.nextLabel - value.left, cell.Height());
            EXPECT_EQ(CellOf(page, cell).copy(compared),
                ExpectedCell(harness.View().m_fontValue, value.text, cell, kTrendHeaderColor, cellText)
                    .copy(compared))
                << value.text.toStdString();
        }
    }
    LoadConstantRecording(0, 0, 0);
    TrendHarness harness(kWidth, kHeight);
    const QImage page = harness.Paint();
    for (const Value& value : values)
        EXPECT_TRUE(
            AllPixelsOf(page, QRect(value.left, 154, value.nextLabel - value.left, 15), kTrendHeaderColor))
            << "blank where " << value.text.toStdString() << " would be";
}

// Each value of the patient record in its own cell of the header, in the value font and centred
// between the top and bottom of its band; height and weight in the shown unit system.
TEST(TrendPage, HeaderPlacesThePatientRecord)
{
    ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    struct Units {
        int shown; // the "UnitSetup" setting
        QString height;
        QString weight;
    };
    // The record keeps 65 in and 150 lb.
    const Units unitCases[] = { { 1, "165 cm", "68 kg" }, { 0, "65 in", "150 lb" } };
    for (const Units& units : unitCases) {
        ASSERT_EQ(WriteSetting("UnitSetup", QString::number(units.shown)), 1);
        LoadConstantRecording(10, 95, 70);
        g_CurPatient = PatientRecord {};
        g_CurPatient.id = 3;
        g_CurPatient.age = 63;
        g_CurPatient.height = 65;
        g_CurPatient.weight = 150;
        g_CurPatient.unitSystem = 0;
        SetFieldText(g_CurPatient.name, "Jane Roe");
        SetFieldText(g_CurPatient.physician, "Dr. Q. Example");
        SetFieldText(g_CurPatient.note1, "Suspected apnoea");
        SetFieldText(g_CurPatient.note2, "Room air");
        SetFieldText(g_CurPatient.comments, "Woke twice");
        TrendHarness harness(kWidth, kHeight);
        const QImage page = harness.Paint();
        const PageFont& font = harness.View().m_fontValue;
        // The classic average character width of the 18-pixel value font: 904 / 2288 of 18.
        const int a = 7;

        // At 1000 x 700 the header's bottom B is 199: the first rule at 36, rows of 21 pixels.
        struct Value {
            QString text;
            TrendRect cell;
            int compared; // columns compared from the cell's left, short of the next label
        };
        const Value values[] = {
            { "Jane Roe", { 80, 57, 990, 78 }, 300 },
            { "63", { 680, 57, 680 + 5 * a, 78 }, 5 * a },
            { "3", { 80, 78, 80 + 20 * a, 99 }, 20 * a },
            { units.height, { 445, 78, 445 + 8 * a, 99 }, 8 * a },
            { units.weight, { 700, 78, 800, 99 }, 100 },
            { "Dr. Q. Example", { 115, 100, 980, 121 }, 865 },
            { "Suspected apnoea", { 80, 121, 470, 140 }, 390 },
            { "Room air", { 530, 121, 980, 140 }, 450 },
            { "Woke twice", { 150, 170, 990, 197 }, 830 },
        };
        for (const Value& value : values) {
            const QRect compared(0, 0, value.compared, value.cell.Height());
            EXPECT_EQ(CellOf(page, value.cell).copy(compared),
                ExpectedCell(font, value.text, value.cell, kTrendHeaderColor, kTextSingleLine | kTextVCenter)
                    .copy(compared))
                << value.text.toStdString() << " with UnitSetup " << units.shown;
        }
    }
    WriteSetting("UnitSetup", "0");
    g_CurPatient = PatientRecord {};
}

// The pulse-rate caption line: each item starts where the one before ends, by its measured width
// and its gap, from 6 % of the panel's height.
TEST(TrendPage, PulseCaptionItemsFollowTheirMeasuredWidths)
{
    LoadConstantRecording(1000, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    harness.MoveMouse(500, 280);
    const QImage page = harness.Paint();
    const CTZ418TrendView& view = harness.View();
    ASSERT_EQ(view.m_strPulse, "72");

    QImage measure = NewPageBitmap(1, 1);
    QPainter painter(&measure);
    const auto width = [&](const PageFont& font, const QString& text) {
        painter.setFont(font);
        return TextWidth(painter, text);
    };
    // The pulse-rate panel runs from 464 to 695: 6 % of its 231 rows is 13.
    const int top = 464 + 13;
    struct Item {
        QString text;
        const PageFont& font;
        int gap;
    };
    const Item items[] = {
        { LoadStringRes(trend_text::kPulseCaption), view.m_fontCaption, 50 },
        { LoadStringRes(trend_text::kRecordDate), view.m_fontCaption, 30 },
        { view.m_strDate, view.m_fontValue, 50 },
        { LoadStringRes(trend_text::kRecordTime), view.m_fontCaption, 30 },
        { view.m_strTime, view.m_fontValue, 50 },
        { "PR : ", view.m_fontCaption, 30 },
        { view.m_strPulse, view.m_fontValue, 0 },
    };
    int x = 10 + 13;
    for (const Item& item : items) {
        const int itemWidth = width(item.font, item.text);
        const TrendRect cell { x, top, x + itemWidth, top + item.font.CellHeight() };
        EXPECT_EQ(CellOf(page, cell),
            ExpectedCell(item.font, item.text, cell, kTrendPulsePanelColor, kTextSingleLine))
            << item.text.toStdString() << " at " << x;
        // A date or time value moves on by its sample text's width, whatever it shows.
        if (&item.text == &view.m_strDate)
            x += width(view.m_fontValue, "2011/12/12") + item.gap;
        else if (&item.text == &view.m_strTime)
            x += width(view.m_fontValue, "23:56:00") + item.gap;
        else
            x += itemWidth + item.gap;
    }
}

TEST(TrendPage, GenderReadsMaleOnlyForZero)
{
    struct Case {
        int gender;
        int stringId;
    };
    const Case cases[] = { { 0, trend_text::kMale }, { 1, trend_text::kFemale }, { 7, trend_text::kFemale } };
    for (const Case& c : cases) {
        LoadConstantRecording(10, 95, 70);
        g_CurPatient.gender = c.gender;
        TrendHarness harness(kWidth, kHeight);
        const QImage page = harness.Paint();
        const TrendRect cell { 455, 57, 630, 78 };
        EXPECT_EQ(CellOf(page, cell),
            ExpectedCell(harness.View().m_fontValue, LoadStringRes(c.stringId), cell, kTrendHeaderColor,
                kTextSingleLine | kTextVCenter))
            << "gender " << c.gender;
    }
    g_CurPatient = PatientRecord {};
}

// At about 1,000 pixels the SpO2 panel's time caption would run into the date value: it starts 10
// pixels after the date value's measured width, and the time value moves right with it. At 1,280
// pixels there is room and nothing moves.
TEST(TrendPage, SpO2TimeCaptionKeepsClearOfTheDate)
{
    struct Case {
        int width;
        bool shifted;
    };
    for (const Case& c : { Case { kWidth, true }, Case { 1280, false } }) {
        LoadConstantRecording(1000, 97, 72);
        TrendHarness harness(c.width, kHeight);
        harness.Paint();
        harness.MoveMouse(500, 280);
        const QImage page = harness.Paint();
        const CTZ418TrendView& view = harness.View();
        ASSERT_EQ(view.m_strTime, "23:07:10") << "the readout of sample 430 at width " << c.width;

        QImage measure = NewPageBitmap(1, 1);
        QPainter painter(&measure);
        painter.setFont(view.m_fontValue);
        const int dateWidth = TextWidth(painter, "2011/12/12");
        const int dateLeft = 10 + c.width * 29 / 100 + 110;
        const int unshiftedCaption = 10 + c.width * 53 / 100 - 80;
        const int captionLeft = c.shifted ? dateLeft + dateWidth + 10 : unshiftedCaption;
        const int timeLeft = captionLeft + 195;
        const int spo2CaptionLeft = 10 + c.width * 78 / 100 + 10;
        ASSERT_EQ(c.shifted, dateLeft + dateWidth + 10 > unshiftedCaption) << "width " << c.width;

        const TrendRect caption { captionLeft, 231, c.width - 10, 250 };
        const QRect captionPart(0, 0, timeLeft - captionLeft, caption.Height());
        EXPECT_EQ(CellOf(page, caption).copy(captionPart),
            ExpectedCell(view.m_fontCaption, LoadStringRes(trend_text::kRecordTime), caption,
                kTrendSpO2PanelColor, kTextSingleLine)
                .copy(captionPart))
            << "width " << c.width;
        const TrendRect time { timeLeft, 231, c.width - 10, 231 + 18 };
        const QRect timePart(0, 0, spo2CaptionLeft - timeLeft, time.Height());
        EXPECT_EQ(CellOf(page, time).copy(timePart),
            ExpectedCell(view.m_fontValue, view.m_strTime, time, kTrendSpO2PanelColor, kTextSingleLine)
                .copy(timePart))
            << "width " << c.width;
        // The readout's date before the time caption, its SpO2 value after the "SpO2 : " caption.
        const TrendRect date { dateLeft, 231, c.width - 10, 231 + 18 };
        const QRect datePart(0, 0, captionLeft - dateLeft, date.Height());
        EXPECT_EQ(CellOf(page, date).copy(datePart),
            ExpectedCell(view.m_fontValue, view.m_strDate, date, kTrendSpO2PanelColor, kTextSingleLine)
                .copy(datePart))
            << "width " << c.width;
        const TrendRect spo2 { spo2CaptionLeft + 55, 231, c.width - 11, 231 + 18 };
        EXPECT_EQ(CellOf(page, spo2),
            ExpectedCell(view.m_fontValue, "97", spo2, kTrendSpO2PanelColor, kTextSingleLine))
            << "width " << c.width;
    }
}

TEST(TrendPage, ScalesGridLinesAndTimeTicks)
{
    LoadConstantRecording(2000, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    const QImage page = harness.Paint();
    const CTZ418TrendView& view = harness.View();
    const unsigned centred = kTextSingleLine | kTextVCenter | kTextCenter;

    // SpO2: 100 down to 0 every 28 rows; dashed grid lines on the five rows above the bottom.
    for (int i = 0; i <= 5; ++i) {
        const int y = kSpO2Top + i * 28;
        const TrendRect cell { 20, y - 10, 55, y + 10 };
        EXPECT_EQ(CellOf(page, cell),
            ExpectedCell(
                view.m_fontValue, QString::number((5 - i) * 20), cell, kTrendSpO2PanelColor, centred))
            << "SpO2 scale " << i;
        EXPECT_EQ(page.pixelColor(kChartLeft + 21, y) == kBlack, i < 5) << "SpO2 grid line " << i;
    }
    // Pulse rate: 300 down to 0 every 23 rows, the last at the bottom; six dashed grid lines.
    for (int i = 0; i <= 6; ++i) {
        const int y = i == 6 ? kPulseBottom : kPulseTop + i * 23;
        const TrendRect cell { 20, y - 11, 55, y + 11 };
        EXPECT_EQ(CellOf(page, cell),
            ExpectedCell(
                view.m_fontValue, QString::number((6 - i) * 50), cell, kTrendPulsePanelColor, centred))
            << "pulse scale " << i;
        EXPECT_EQ(page.pixelColor(kChartLeft + 24, y) == kBlack, i < 6) << "pulse grid line " << i;
    }
    // One tick every 30 samples below each chart: 28 for 840 samples.
    const auto ticksOnRow = [&](int y) {
        int ticks = 0;
        for (int x = kChartLeft + 1; x < 990; ++x)
            ticks += page.pixelColor(x, y) == kBlack ? 1 : 0;
        return ticks;
    };
    EXPECT_EQ(ticksOnRow(kSpO2Bottom + 3), 28);
    EXPECT_EQ(ticksOnRow(kPulseBottom + 3), 28);
}
