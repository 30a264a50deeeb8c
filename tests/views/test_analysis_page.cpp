// The analysis page as pixels: the event table's numbers for a recording with known events, the
// rule sentences, the charts' scales and clamping, the event marks, the time axis and the
// decimation of a long recording.
#include "app/resource_library.h"
#include "platform/codepage.h"
#include "platform/locale_map.h"
#include "test_analysis_frame_fixture.h"
#include "test_table_harness.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// At 1000 x 700 the title band ends at 25 x 1.6 = 40 and the patient block, five lines of the
// 14-pixel label font, at 41 + 70 + 3 = 114, so the dates block runs from 119 to 159: the event
// table's box runs from (20, 169) to (990, 690), half 485, so w1 247, w2 291 and w3 194. The
// summary starts at 159 + 213 = 372, its charts at y1 = 411 over H = 279 rows: charts 97 pixels
// high (35 %), gap 8, bands 5, the pulse chart 145 lower; SpO2 from y 411 to 508 with its event
// band at 516 to 520, pulse rate from 556 to 653 with its band at 661 to 665; the time axis lies
// at 556 + 110 + 8 = 674, and the charts run from x 40 to 990.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kBoxLeft = 20;
constexpr int kBoxTop = 169;
constexpr int kChartLeft = 40;
constexpr int kChartHeight = 97;
constexpr int kSpO2Top = 411;
constexpr int kSpO2Bottom = kSpO2Top + kChartHeight;
constexpr int kSpO2BandTop = 516;
constexpr int kPulseTop = 556;
constexpr int kPulseBottom = kPulseTop + kChartHeight;
constexpr int kPulseBandTop = 661;
constexpr int kAxisY = 674;

// Left edge of each column's texts in the event table: labels, SpO2 values, pulse values, counts,
// and "times".
constexpr int kLabelLeft = kBoxLeft;
constexpr int kSpO2Left = kBoxLeft + 291 + 5;
constexpr int kPulseLeft = kBoxLeft + 2 * (194 + 5);
constexpr int kCountLeft = kBoxLeft + 485 + 5;
constexpr int kTimesLeft = kBoxLeft + 485 + 339;

// The first line of a cell of the event table (cells reach further down, over the next rows).
TrendRect EventLine(int row, int left, int right)
{
    const int top = kBoxTop + 14 * (row - 1);
    return TrendRect { left, top, right, top + 14 };
}

class AnalysisPage : public AnalysisFrameTest {
protected:
    void TearDown() override
    {
        AnalysisFrameTest::TearDown();
        g_CurPatient = PatientRecord {};
    }

    void ExpectText(const QImage& page, const PageFont& font, const QString& text, const TrendRect& line)
    {
        EXPECT_EQ(PixelsOf(page, line), ExpectedTextPixels(font, text, line, kTextSingleLine, kWhite, line))
            << "\"" << text.toStdString() << "\" at " << line.left << ", " << line.top;
    }
};

// One desaturation from sample 100 for 20 samples and one pulse drop from sample 50 for 10 in a
// recording of 180 seconds: one event of each per three minutes.
void LoadRecordingWithOneEventEach()
{
    LoadChannels(Join({ Repeat(96, 100), Repeat(90, 20), Repeat(96, 60) }),
        Join({ Repeat(70, 50), Repeat(60, 10), Repeat(70, 120) }));
}
} // namespace

TEST_F(AnalysisPage, EventTableShowsTheResultsOfTheLastRun)
{
    LoadRecordingWithOneEventEach();
    frame.ComputeAnalysis();
    ASSERT_EQ(frame.m_nSpO2EventCount, 1);
    ASSERT_EQ(frame.m_nPulseEventCount, 1);
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    EXPECT_EQ(harness.View().m_rcDates, (TrendRect { 10, 119, 990, 159 }));
    const PageFont& label = harness.View().m_fontSmallLabel;
    const PageFont& text = harness.View().m_fontSmallText;

    struct Cell {
        int row;
        int left;
        QString text;
    };
    const Cell cells[] = {
        { 2, kLabelLeft, LoadStringRes(193) },
        { 2, kSpO2Left, "1" },
        { 2, kPulseLeft, "1" },
        { 3, kSpO2Left, "20" },
        { 3, kPulseLeft, "10" },
        { 4, kSpO2Left, "20" },
        { 4, kPulseLeft, "10" },
        { 5, kLabelLeft, LoadStringRes(196) },
        { 5, kSpO2Left, "20.0" },
        { 5, kPulseLeft, "20.0" },
        { 6, kSpO2Left, "90" },
        { 7, kPulseLeft, "60" },
        { 8, kSpO2Left, "6" },
        { 8, kPulseLeft, "10" },
        { 9, kSpO2Left, "20" },
        { 10, kSpO2Left, "96" },
        { 10, kPulseLeft, "70" },
        { 11, kSpO2Left, "90" },
        { 11, kPulseLeft, "60" },
        { 12, kLabelLeft, LoadStringRes(203) },
        { 12, kSpO2Left, QString::number(g_Summary.meanSpO2) },
    };
    for (const Cell& cell : cells)
        ExpectText(page, text, cell.text, EventLine(cell.row, cell.left, cell.left + 60));

    ExpectText(page, label, LoadStringRes(192), EventLine(1, kLabelLeft, kLabelLeft + 247));
    ExpectText(page, label, "SpO2", EventLine(1, kBoxLeft + 291, kBoxLeft + 291 + 60));
    ExpectText(page, label, "Pulse", EventLine(1, kBoxLeft + 2 * 194, kBoxLeft + 2 * 194 + 60));

    // 160 samples above 94, none below 88; no pulse above 150 or below 60.
    const QString counts[] = {
        "SpO2  >  94         160",
        "SpO2  <  88         0",
        "Pulse  >  150         0",
        "Pulse  <  60         0",
    };
    for (int i = 0; i < 4; ++i) {
        ExpectText(page, text, counts[i], EventLine(i + 2, kCountLeft, kTimesLeft));
        ExpectText(page, text, LoadStringRes(205), EventLine(i + 2, kTimesLeft, 990));
    }
    ExpectText(page, text, LoadStringRes(204), EventLine(6, kCountLeft, kTimesLeft));

    const int middle = kBoxLeft + 485;
    EXPECT_EQ(page.pixelColor(middle, kBoxTop), kBlack);
    EXPECT_EQ(page.pixelColor(middle, kBoxTop + 167), kBlack);
    EXPECT_EQ(page.pixelColor(10, kBoxTop + 168), kBlack);
    EXPECT_EQ(page.pixelColor(989, kBoxTop + 168), kBlack);
    EXPECT_EQ(page.pixelColor(990, kBoxTop + 168), kWhite);
    EXPECT_EQ(harness.PageInfos().back(), (std::pair<long long, long long>(0, 1)));
}

TEST_F(AnalysisPage, RuleSentencesFollowTheSettingsAndTheTableTheLastRun)
{
    LoadRecordingWithOneEventEach();
    frame.ComputeAnalysis();
    Store(kDesaturationsEventSetting, 7);
    Store(kPulseEventSetting, 9);
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    const PageFont& text = harness.View().m_fontSmallText;

    ExpectText(page, text, LoadStringRes(206) + " 7" + LoadStringRes(207),
        { kBoxLeft, kBoxTop + 169, 990, kBoxTop + 183 });
    ExpectText(page, text, LoadStringRes(208) + " 9 " + LoadStringRes(209),
        { kBoxLeft, kBoxTop + 183, 990, kBoxTop + 197 });
    // The desaturation of 6 still counts: the table is that of the run with the default depth.
    ExpectText(page, text, "1", EventLine(2, kSpO2Left, kSpO2Left + 60));
}

// "%0.1f" rounds a half away from zero, as the indices have always been shown: 0.25 events per
// hour read 0.3, not the 0.2 of rounding to even.
TEST_F(AnalysisPage, IndicesShowOneDecimalWithHalvesRoundedAwayFromZero)
{
    struct Case {
        float index;
        const char* text;
    };
    const Case cases[] = {
        { 0.25f, "0.3" }, // one event in four hours
        { 1.25f, "1.3" }, // five events in four hours
        { 0.05f, "0.1" }, // one event in twenty hours: just above the half in single precision
        { 3.0f, "3.0" },
        { 0.0f, "0.0" },
    };
    for (const Case& c : cases) {
        LoadRecordingWithOneEventEach();
        frame.ComputeAnalysis();
        frame.m_fSpO2Index = c.index;
        frame.m_fPulseIndex = c.index;
        TableHarness harness(kWidth, kHeight, 3, &frame);
        const QImage page = harness.Paint();
        const PageFont& text = harness.View().m_fontSmallText;
        ExpectText(page, text, c.text, EventLine(5, kSpO2Left, kSpO2Left + 60));
        ExpectText(page, text, c.text, EventLine(5, kPulseLeft, kPulseLeft + 60));
    }
}

// The index is shown in the decimal point of the language in force: French writes a comma.
TEST_F(AnalysisPage, IndicesUseTheDecimalPointOfTheLanguage)
{
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    const int previousCodePage = platform::CurrentCodePage();
    const auto restore = [&] {
        platform::RestoreLocale(previousLocale);
        platform::SetCurrentCodePage(previousCodePage);
    };
    if (!platform::SetLocaleForLcid(1036) || platform::LocaleDecimalPoint() != ',') {
        restore();
        GTEST_SKIP() << "the French locale is not installed";
    }
    LoadRecordingWithOneEventEach();
    frame.ComputeAnalysis();
    frame.m_fSpO2Index = 0.25f;
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    restore();
    ExpectText(page, harness.View().m_fontSmallText, "0,3", EventLine(5, kSpO2Left, kSpO2Left + 60));
}

// The rule sentences print the stored depths as signed numbers: a depth stored as 0xFFFFFFFF
// reads -1.
TEST_F(AnalysisPage, RuleSentencesPrintNegativeStoredDepthsAsSigned)
{
    LoadRecordingWithOneEventEach();
    frame.ComputeAnalysis();
    Store(kDesaturationsEventSetting, -1);
    Store(kPulseEventSetting, -12);
    ASSERT_EQ(ReadAnalysisSetting(kDesaturationsEventSetting), 0xFFFFFFFFu);
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    const PageFont& text = harness.View().m_fontSmallText;

    ExpectText(page, text, LoadStringRes(206) + " -1" + LoadStringRes(207),
        { kBoxLeft, kBoxTop + 169, 990, kBoxTop + 183 });
    ExpectText(page, text, LoadStringRes(208) + " -12 " + LoadStringRes(209),
        { kBoxLeft, kBoxTop + 183, 990, kBoxTop + 197 });
}

TEST_F(AnalysisPage, ValuesArePlottedOnTheirScalesAndClampedAtTheLimits)
{
    struct Segment {
        int spo2;
        int spo2Row;
        int pulseRate;
        int pulseRow;
    };
    const Segment segments[] = {
        { 100, kSpO2Top, 180, kPulseTop },
        { 85, kSpO2Top + 15 * kChartHeight / 30, 110, kPulseTop + 70 * kChartHeight / 140 },
        { 70, kSpO2Bottom, 40, kPulseBottom },
        { 50, kSpO2Bottom, 30, kPulseBottom },
        { 127, kSpO2Top, 250, kPulseTop },
    };
    constexpr int kSegment = 100;
    LoadRecording(5 * kSegment, [&](int i) {
        const Segment& s = segments[i / kSegment];
        return std::pair(s.spo2, s.pulseRate);
    });
    frame.ComputeAnalysis();
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();

    for (int s = 0; s < 5; ++s) {
        // With fewer samples than pixels sample n lies in column 40 + n - 1.
        const int x = kChartLeft + s * kSegment + kSegment / 2 - 1;
        EXPECT_EQ(page.pixelColor(x, segments[s].spo2Row), kAnalysisSpO2Color) << "SpO2 " << segments[s].spo2;
        EXPECT_EQ(page.pixelColor(x, segments[s].pulseRow), kAnalysisPulseColor)
            << "pulse rate " << segments[s].pulseRate;
    }
    // The curves end with the recording.
    EXPECT_FALSE(AnyPixelOf(
        page, QRect(kChartLeft + 5 * kSegment + 2, kSpO2Top, 400, kChartHeight + 1), kAnalysisSpO2Color));
    EXPECT_FALSE(AnyPixelOf(
        page, QRect(kChartLeft + 5 * kSegment + 2, kPulseTop, 400, kChartHeight + 1), kAnalysisPulseColor));

    struct Spot {
        int x;
        int y;
        QColor color;
        const char* what;
    };
    const Spot spots[] = {
        { kChartLeft, kSpO2Top + 40, kBlack, "SpO2 axis" },
        { 989, kSpO2Bottom, kBlack, "SpO2 axis runs to the right edge" },
        { kChartLeft, kPulseTop + 40, kBlack, "pulse axis" },
        { kChartLeft, kSpO2BandTop + 2, kBlack, "SpO2 band's box" },
        { 989, kPulseBandTop + 4, kBlack, "pulse band's box" },
        { 500, kSpO2BandTop + 2, kWhite, "inside an empty band" },
        { 989, kAxisY, kBlack, "time axis" },
        { kChartLeft + 95 * 7, kAxisY + 3, kBlack, "odd tick without a label" },
        { kChartLeft + 190, kAxisY + 1, kBlack, "even tick" },
        { kChartLeft + 190, kAxisY + 3, kWhite, "even tick is short" },
    };
    for (const Spot& spot : spots)
        EXPECT_EQ(page.pixelColor(spot.x, spot.y), spot.color) << spot.what;
}

TEST_F(AnalysisPage, EventMarksCoverTheEventsSamples)
{
    LoadRecordingWithOneEventEach();
    frame.ComputeAnalysis();
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();

    const int spo2Band = kSpO2BandTop + 2;
    EXPECT_EQ(page.pixelColor(kChartLeft + 99, spo2Band), kWhite);
    EXPECT_TRUE(AllPixelsOf(page, QRect(kChartLeft + 100, kSpO2BandTop, 20, 5), kAnalysisSpO2Color));
    EXPECT_EQ(page.pixelColor(kChartLeft + 120, spo2Band), kWhite);

    const int pulseBand = kPulseBandTop + 2;
    EXPECT_EQ(page.pixelColor(kChartLeft + 49, pulseBand), kWhite);
    EXPECT_TRUE(AllPixelsOf(page, QRect(kChartLeft + 50, kPulseBandTop, 10, 5), kAnalysisPulseColor));
    EXPECT_EQ(page.pixelColor(kChartLeft + 60, pulseBand), kWhite);
}

TEST_F(AnalysisPage, TimeLabelsStandUnderTheOddTicksWithinTheRecording)
{
    LoadConstantRecording(500, 97, 72);
    frame.ComputeAnalysis();
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    const PageFont& text = harness.View().m_fontSmallText;

    // Below the ticks: tick m at x 40 + 95 m shows sample 95 m while that is in the recording.
    const auto labelPixels = [&](int m) {
        return TrendRect { kChartLeft + 95 * m - 25, kAxisY + 5, kChartLeft + 95 * m + 25, 691 };
    };
    const auto expected = [&](int m, const QString& time) {
        const TrendRect cell { kChartLeft + 95 * m - 25, kAxisY + 1, kChartLeft + 95 * m + 25, 691 };
        return ExpectedTextPixels(
            text, time, cell, kTextSingleLine | kTextVCenter | kTextCenter, kWhite, labelPixels(m));
    };
    EXPECT_EQ(PixelsOf(page, labelPixels(1)), expected(1, "23:01:35"));
    EXPECT_EQ(PixelsOf(page, labelPixels(5)), expected(5, "23:07:55"));
    EXPECT_TRUE(AllPixelsOf(page, labelPixels(7).ToQRect(), kWhite));
    EXPECT_TRUE(AllPixelsOf(page, labelPixels(2).ToQRect(), kWhite));
}

TEST_F(AnalysisPage, ALongRecordingIsDecimatedAndStopsAtTheChartsRightEdge)
{
    // 350 pixels wide: a chart of 300 pixels from x 40 to 340, so 1,000 samples give k = 3 and the
    // curves stop at sample 904, whose point lies one pixel beyond the edge.
    constexpr int kNarrow = 350;
    LoadRecording(1000, [](int i) { return std::pair(i < 950 ? 100 : 80, 180); });
    frame.ComputeAnalysis();
    TableHarness harness(kNarrow, kHeight, 3, &frame);
    const QImage page = harness.Paint();

    EXPECT_EQ(page.pixelColor(340, kSpO2Top), kAnalysisSpO2Color);
    EXPECT_FALSE(AnyPixelOf(page, QRect(341, 0, kNarrow - 341, kHeight), kAnalysisSpO2Color));
    EXPECT_FALSE(AnyPixelOf(page, QRect(341, 0, kNarrow - 341, kHeight), kAnalysisPulseColor));
    // Samples after 904 are not drawn: the drop to 80 at sample 950 does not show, and its event,
    // which starts beyond the right edge, gives no mark.
    EXPECT_EQ(frame.m_nSpO2EventCount, 1);
    EXPECT_FALSE(AnyPixelOf(page, QRect(0, kSpO2BandTop, kNarrow, 5), kAnalysisSpO2Color));
    EXPECT_FALSE(
        AnyPixelOf(page, QRect(kChartLeft, kSpO2Top + 1, 301, kChartHeight - 1), kAnalysisSpO2Color));

    const PageFont& text = harness.View().m_fontSmallText;
    const TrendRect cell { 310 - 25, kAxisY + 1, 310 + 25, 691 };
    const TrendRect below { cell.left, kAxisY + 5, cell.right, cell.bottom };
    EXPECT_EQ(PixelsOf(page, below),
        ExpectedTextPixels(
            text, "23:13:30", cell, kTextSingleLine | kTextVCenter | kTextCenter, kWhite, below));
}

TEST_F(AnalysisPage, WithoutSamplesThePageStaysWhiteAndShowsPageOneOfOne)
{
    g_nSampleCount = 0;
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    EXPECT_TRUE(AllPixelsOf(page, page.rect(), kWhite));
    EXPECT_EQ(harness.PageInfos().back(), (std::pair<long long, long long>(0, 1)));
}

TEST_F(AnalysisPage, AFullStoreFillsTheChartsWidth)
{
    LoadConstantRecording(kMaxSamples, 100, 180);
    frame.ComputeAnalysis();
    TableHarness harness(kWidth, kHeight, 3, &frame);
    const QImage page = harness.Paint();
    // k = 518,400 / 950 = 545: the curves reach the right edge and go no further.
    EXPECT_EQ(page.pixelColor(989, kSpO2Top), kAnalysisSpO2Color);
    EXPECT_EQ(page.pixelColor(989, kPulseTop), kAnalysisPulseColor);
    EXPECT_FALSE(AnyPixelOf(page, QRect(991, 0, 9, kHeight), kAnalysisSpO2Color));
}

TEST_F(AnalysisPage, EachEventMarksTheColumnsOfItsSamples)
{
    struct Case {
        int samples; // 950 give one column per sample, 2,850 three samples per column
        int start;
        int duration;
        int firstColumn;
        int columns;
    };
    const Case cases[] = {
        { 950, 5, 1, 45, 1 },
        { 2850, 3, 3, 41, 1 },
        { 2850, 4, 3, 41, 2 },
        { 2850, 3, 30, 41, 10 },
    };
    for (const Case& c : cases) {
        LoadConstantRecording(c.samples, 97, 72);
        frame.FreeEventLists();
        frame.m_pSpO2Events = new EventNode;
        frame.m_pSpO2Events->start = c.start;
        frame.m_pSpO2Events->duration = c.duration;
        TableHarness harness(kWidth, kHeight, 3, &frame);
        const QImage page = harness.Paint();
        const int band = kSpO2BandTop + 2;
        EXPECT_EQ(page.pixelColor(c.firstColumn - 1, band), c.firstColumn - 1 == kChartLeft ? kBlack : kWhite)
            << c.samples << " samples from " << c.start;
        EXPECT_TRUE(AllPixelsOf(page, QRect(c.firstColumn, kSpO2BandTop, c.columns, 5), kAnalysisSpO2Color))
            << c.samples << " samples from " << c.start;
        EXPECT_EQ(page.pixelColor(c.firstColumn + c.columns, band), kWhite)
            << c.samples << " samples from " << c.start;
    }
}
