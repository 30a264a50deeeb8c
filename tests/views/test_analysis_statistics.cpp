// The summary of both channels: extremes, truncated means and the counts strictly beyond the
// alarm thresholds, and the thresholds the frame keeps from the run.
#include "test_analysis_fixture.h"

namespace {

struct StatisticsCase {
    const char* name;
    std::vector<int> spo2;
    std::vector<int> pulseRate;
    AnalysisSummary summary;
};

void PrintTo(const StatisticsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Default thresholds: SpO2 above 94 and below 88, pulse rate above 150 and below 60.
const StatisticsCase kCases[] = {
    { "constant", Repeat(95, 40), Repeat(70, 40), { 95, 95, 95, 40, 0, 70, 70, 70, 0, 0 } },
    { "values on the thresholds count neither way", { 94, 88, 94, 88 }, { 150, 60, 150, 60 },
        { 94, 88, 91, 0, 0, 150, 60, 105, 0, 0 } },
    { "one step beyond each threshold", { 95, 87, 87 }, { 151, 59, 59 },
        { 95, 87, 89, 1, 2, 151, 59, 89, 1, 2 } },
    { "means are truncated", { 97, 98 }, { 60, 61, 61 }, { 98, 97, 97, 3, 0, 61, 60, 60, 0, 0 } },
    { "extremes anywhere in the recording", { 90, 99, 85, 93 }, { 255, 0, 80, 80 },
        { 99, 85, 91, 1, 1, 255, 0, 103, 1, 1 } },
    { "one sample", { 40 }, { 200 }, { 40, 40, 40, 0, 1, 200, 200, 200, 1, 0 } },
};

class Statistics : public AnalysisTest, public testing::WithParamInterface<StatisticsCase> { };

TEST_P(Statistics, SummariseTheRecording)
{
    const StatisticsCase& c = GetParam();
    LoadChannels(c.spo2, c.pulseRate);
    analysis.ComputeAnalysis();
    EXPECT_EQ(g_Summary, c.summary);
}

INSTANTIATE_TEST_SUITE_P(Analysis, Statistics, testing::ValuesIn(kCases));

TEST_F(AnalysisTest, EmptyRecordingSummarisesAsZeros)
{
    LoadChannels({ 97, 96 }, { 70, 71 });
    analysis.ComputeAnalysis();
    g_nSampleCount = 0; // the first slot still holds a sample
    analysis.ComputeAnalysis();
    EXPECT_EQ(g_Summary, AnalysisSummary {});
}

TEST_F(AnalysisTest, ThresholdsAreTheStoredOnesOfThisRun)
{
    LoadChannels({ 92, 85, 80 }, { 100, 50, 40 });
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_nSaturationsHigh, 94);
    EXPECT_EQ(analysis.m_nSaturationsLow, 88);
    EXPECT_EQ(analysis.m_nPrHigh, 150);
    EXPECT_EQ(analysis.m_nPrLow, 60);

    Store(kSaturationsHighSetting, 90);
    Store(kSaturationsLowSetting, 82);
    Store(kPrHighSetting, 90);
    Store(kPrLowSetting, 45);
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_nSaturationsHigh, 90);
    EXPECT_EQ(analysis.m_nSaturationsLow, 82);
    EXPECT_EQ(analysis.m_nPrHigh, 90);
    EXPECT_EQ(analysis.m_nPrLow, 45);
    EXPECT_EQ(g_Summary.highSpO2Count, 1);
    EXPECT_EQ(g_Summary.lowSpO2Count, 1);
    EXPECT_EQ(g_Summary.highPrCount, 1);
    EXPECT_EQ(g_Summary.lowPrCount, 1);
}

TEST_F(AnalysisTest, ThresholdsCompareAsSignedValues)
{
    // 0xFFFFFFFF stored as a threshold is -1: every sample lies above it, none below.
    Store(kSaturationsHighSetting, -1);
    Store(kSaturationsLowSetting, -1);
    LoadChannels({ 0, 50, 100 }, { 70 });
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_nSaturationsHigh, -1);
    EXPECT_EQ(g_Summary.highSpO2Count, 3);
    EXPECT_EQ(g_Summary.lowSpO2Count, 0);
}

TEST_F(AnalysisTest, FullRecordingIsSummarisedWhole)
{
    // Six days, half of them at 99 and half at 86: the mean is exact and every sample counts.
    LoadRecording(kMaxSamples, [](int i) { return std::pair(i % 2 == 0 ? 99 : 86, 70); });
    analysis.ComputeAnalysis();
    EXPECT_EQ(g_Summary.meanSpO2, 92); // 92.5 truncated
    EXPECT_EQ(g_Summary.highSpO2Count, kMaxSamples / 2);
    EXPECT_EQ(g_Summary.lowSpO2Count, kMaxSamples / 2);
}

} // namespace
