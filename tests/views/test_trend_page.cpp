// The trend page as pixels: layout, colours, curves, scales, time labels and the header dates.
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
QImage ExpectedCell(
    const QFont& font, const QString& text, const TrendRect& cell, const QColor& background, unsigned format)
{
    QImage image(cell.Width(), cell.Height(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    DrawTextInCell(painter, text, TrendRect { 0, 0, cell.Width(), cell.Height() }, format);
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
