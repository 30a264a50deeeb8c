// The cursor: the pointer exactly on a curve pixel reads that sample; Left and Right step across
// page edges and stop at the first and last sample.
#include "support_trend.h"

#include <gtest/gtest.h>

namespace {
constexpr int kWidth = 1000; // 840 samples per page, chart left 70
constexpr int kHeight = 700;
constexpr int kLeft = 70;
constexpr int kSamplesPerPage = 840;
constexpr int kSpO2Bottom = 415;
constexpr int kPulseBottom = 653;
constexpr int kChartHeight = 140;

// SpO2 varies so that neighbouring samples lie on different rows.
std::pair<int, int> VaryingValues(int i)
{
    return { 90 + i % 7, 60 + i % 11 };
}

int SpO2RowOf(int index)
{
    return CTZ418TrendView::SpO2Row(kSpO2Bottom, g_Samples[index].spo2, kChartHeight);
}

// The readout shows sample index at column x.
void ExpectReadout(const CTZ418TrendView& view, int index, int x)
{
    const SampleRecord& sample = g_Samples[index];
    EXPECT_EQ(view.m_strDate, TrendDateText(sample)) << "sample " << index;
    EXPECT_EQ(view.m_strTime, TrendTimeText(sample)) << "sample " << index;
    EXPECT_EQ(view.m_strSpO2, QString::number(sample.spo2)) << "sample " << index;
    EXPECT_EQ(view.m_strPulse, QString::number(sample.pulseRate)) << "sample " << index;
    EXPECT_EQ(view.m_nSpO2MarkX, x);
    EXPECT_EQ(view.m_nPulseMarkX, x);
    EXPECT_EQ(view.m_nSpO2MarkY, SpO2RowOf(index));
    EXPECT_EQ(view.m_nPulseMarkY, CTZ418TrendView::PulseRow(kPulseBottom, sample.pulseRate, kChartHeight));
}

bool CursorHidden(const CTZ418TrendView& view)
{
    return view.m_nSpO2MarkX == kHiddenMark && view.m_nSpO2MarkY == kHiddenMark
        && view.m_nPulseMarkX == kHiddenMark && view.m_nPulseMarkY == kHiddenMark && view.m_strDate.isEmpty();
}
} // namespace

TEST(TrendCursor, PointerOnACurvePixelShowsThatSampleAndBothArrows)
{
    LoadConstantRecording(1000, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    CTZ418TrendView& view = harness.View();

    for (const int offRow : { 279, 281 }) {
        harness.MoveMouse(500, offRow);
        EXPECT_TRUE(CursorHidden(view)) << "one pixel off the SpO2 curve at row " << offRow;
    }
    harness.MoveMouse(500, 619);
    EXPECT_TRUE(CursorHidden(view)) << "one pixel off the pulse curve";

    harness.MoveMouse(500, 280);
    ExpectReadout(view, 430, 500);
    // Row 280 lies in the upper half of the SpO2 chart: the shaft runs down to its bottom edge.
    EXPECT_EQ(view.m_bSpO2ArrowBelow, 1);
    EXPECT_EQ(view.m_nSpO2ArrowLen, kSpO2Bottom - 280);
    // Row 620 lies in the lower half of the pulse chart: the shaft runs up to its top edge.
    EXPECT_EQ(view.m_bPulseArrowBelow, 0);
    EXPECT_EQ(view.m_nPulseArrowLen, 620 - 513);

    const QImage page = harness.Paint();
    EXPECT_EQ(page.pixelColor(500, 350), kTrendArrowColor) << "SpO2 shaft below the point";
    EXPECT_EQ(page.pixelColor(500, 270), kTrendSpO2PanelColor) << "no shaft above the SpO2 point";
    EXPECT_EQ(page.pixelColor(497, 283), kTrendArrowColor) << "SpO2 head from the shaft's side";
    EXPECT_EQ(page.pixelColor(500, 560), kTrendArrowColor) << "pulse shaft above the point";
    EXPECT_EQ(page.pixelColor(500, 640), kTrendPulsePanelColor) << "no shaft below the pulse point";
    EXPECT_EQ(page.pixelColor(497, 617), kTrendArrowColor) << "pulse head from the shaft's side";

    // Moving on between curve pixels keeps the last readout.
    harness.MoveMouse(600, 300);
    ExpectReadout(view, 430, 500);
    // The pulse-rate curve reads a sample too, and sets both arrows.
    harness.MoveMouse(600, 620);
    ExpectReadout(view, 530, 600);
}

TEST(TrendCursor, ArrowSideFollowsTheHalfHeightRule)
{
    // SpO2 chart from row 275 to 415, its middle at 345.
    struct Case {
        int spo2;
        int row;
        int below;
        int length;
    };
    const Case cases[] = {
        { 97, 280, 1, 135 },
        { 50, 345, 1, 70 },
        { 49, 347, 0, 72 },
        { 40, 359, 0, 84 },
    };
    for (const Case& c : cases) {
        LoadConstantRecording(100, c.spo2, 72);
        TrendHarness harness(kWidth, kHeight);
        harness.Paint();
        harness.MoveMouse(100, c.row);
        EXPECT_EQ(harness.View().m_nSpO2MarkY, c.row) << "SpO2 " << c.spo2;
        EXPECT_EQ(harness.View().m_bSpO2ArrowBelow, c.below) << "SpO2 " << c.spo2;
        EXPECT_EQ(harness.View().m_nSpO2ArrowLen, c.length) << "SpO2 " << c.spo2;
    }
}

TEST(TrendCursor, SamplesOffTheSpO2ChartAreReachedThroughThePulseChart)
{
    LoadRecording(100, [](int i) { return std::pair(i == 10 ? 0 : (i == 11 ? 127 : 95), 72); });
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    harness.MoveMouse(kLeft + 10, kSpO2Bottom);
    EXPECT_TRUE(CursorHidden(harness.View())) << "SpO2 0 lies on the chart's bottom edge, outside it";
    harness.MoveMouse(kLeft + 10, 620);
    ExpectReadout(harness.View(), 10, kLeft + 10);
    EXPECT_EQ(harness.View().m_nSpO2MarkY, kSpO2Bottom);
    harness.MoveMouse(kLeft + 11, 620);
    EXPECT_EQ(harness.View().m_strSpO2, "127");
}

TEST(TrendCursor, PointerPastTheLastSampleShowsNothing)
{
    LoadConstantRecording(100, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    harness.MoveMouse(kLeft + 100, 280);
    EXPECT_TRUE(CursorHidden(harness.View()));
    harness.MoveMouse(kLeft + 99, 280);
    ExpectReadout(harness.View(), 99, kLeft + 99);
}

TEST(TrendCursor, ArrowKeysWalkAcrossPageEdges)
{
    LoadRecording(2000, VaryingValues);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    CTZ418TrendView& view = harness.View();

    // No cursor yet: Right starts from the chart's left edge.
    harness.PressKey(Qt::Key_Right);
    ExpectReadout(view, 1, kLeft + 1);

    // Right from the last column of page 0 goes to page 1, sample 841 in column L + 1.
    harness.MoveMouse(kLeft + kSamplesPerPage, SpO2RowOf(kSamplesPerPage));
    ExpectReadout(view, kSamplesPerPage, kLeft + kSamplesPerPage);
    harness.PressKey(Qt::Key_Right);
    EXPECT_EQ(g_nCurPage, 1);
    ExpectReadout(view, kSamplesPerPage + 1, kLeft + 1);

    // Left twice: column L of page 1 (sample 840), then page 0 with sample 839 in column L + s - 1.
    harness.Paint();
    harness.PressKey(Qt::Key_Left);
    EXPECT_EQ(g_nCurPage, 1);
    ExpectReadout(view, kSamplesPerPage, kLeft);
    harness.PressKey(Qt::Key_Left);
    EXPECT_EQ(g_nCurPage, 0);
    ExpectReadout(view, kSamplesPerPage - 1, kLeft + kSamplesPerPage - 1);
}

TEST(TrendCursor, ArrowKeysStopAtTheFirstAndLastSample)
{
    LoadRecording(2000, VaryingValues);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    CTZ418TrendView& view = harness.View();

    // Left on page 0 without a cursor places it on the first sample, in column L.
    harness.PressKey(Qt::Key_Left);
    ExpectReadout(view, 0, kLeft);
    harness.PressKey(Qt::Key_Left);
    EXPECT_EQ(g_nCurPage, 0);
    ExpectReadout(view, 0, kLeft);

    // The last sample, 1999, lies on page 2 in column L + 319: Right leaves it there.
    g_nCurPage = 2;
    harness.Paint();
    const int lastColumn = kLeft + 1999 - 2 * kSamplesPerPage;
    harness.MoveMouse(lastColumn, SpO2RowOf(1999));
    ExpectReadout(view, 1999, lastColumn);
    harness.PressKey(Qt::Key_Right);
    EXPECT_EQ(g_nCurPage, 2);
    ExpectReadout(view, 1999, lastColumn);
}

// A sample the pointer cannot hit on the SpO2 chart holds the keyboard cursor before it.
TEST(TrendCursor, UnreachableSampleStopsTheKeyboardCursor)
{
    LoadRecording(100, [](int i) { return std::pair(i == 5 ? 0 : 95, 72); });
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    harness.MoveMouse(kLeft + 4, CTZ418TrendView::SpO2Row(kSpO2Bottom, 95, kChartHeight));
    ExpectReadout(harness.View(), 4, kLeft + 4);
    harness.PressKey(Qt::Key_Right);
    harness.PressKey(Qt::Key_Right);
    ExpectReadout(harness.View(), 4, kLeft + 4);
}

TEST(TrendCursor, ResizeHidesTheArrowsAndLaysThePageOutAgain)
{
    LoadConstantRecording(1000, 97, 72);
    TrendHarness harness(kWidth, kHeight);
    harness.Paint();
    harness.MoveMouse(500, 280);
    ASSERT_EQ(harness.View().m_nSpO2MarkX, 500);

    harness.View().resize(1024, kHeight);
    EXPECT_EQ(harness.View().m_nSpO2MarkX, kHiddenMark);
    EXPECT_EQ(harness.View().m_nSpO2ArrowLen, 0);
    EXPECT_EQ(harness.View().m_bPulseArrowBelow, 0);
    EXPECT_EQ(harness.View().m_strSpO2, "97") << "the readout texts survive a resize";
    const QImage page = harness.Paint();
    EXPECT_EQ(harness.View().m_nSamplesPerPage, 900);
    EXPECT_FALSE(AnyPixelOf(page, page.rect(), kTrendArrowColor));
}

// With a roll step of 2, Right from the last column of page 0 lands on page 2: the cursor shows
// only when the sample in column L + 1 there lies on the row of the stepped-to sample 841.
TEST(TrendCursor, RollStepAtAPageEdgeShowsTheCursorOnlyOnTheSameRow)
{
    struct Case {
        int period; // SpO2 = 90 + i % period
        bool shown;
    };
    // 841 and 1681 are 5 and 9 modulo 11, both 1 modulo 7.
    for (const Case& c : { Case { 11, false }, Case { 7, true } }) {
        LoadRecording(3000, [&](int i) { return std::pair(90 + i % c.period, 70); });
        TrendHarness harness(kWidth, kHeight);
        harness.Paint();
        harness.View().m_nRollStep = 2;
        harness.MoveMouse(kLeft + kSamplesPerPage, SpO2RowOf(kSamplesPerPage));
        harness.PressKey(Qt::Key_Right);
        EXPECT_EQ(g_nCurPage, 2);
        if (c.shown)
            ExpectReadout(harness.View(), 2 * kSamplesPerPage + 1, kLeft + 1);
        else
            EXPECT_TRUE(CursorHidden(harness.View())) << "period " << c.period;
    }
}
