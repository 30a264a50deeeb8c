// Event detection: where desaturation and pulse events open, how long they hold, when they end,
// which are too short to count, and the values derived from the lists.
#include "test_analysis_fixture.h"

#include <cstdint>
#include <limits>

namespace {

struct EventCase {
    const char* name;
    std::vector<int> values;
    std::vector<ExpectedEvent> events;
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << c.name;
}

// The worked recording: a run from 97 down to 93 opens at sample 4, the rises back to 93 stay
// inside, 94 at sample 15 ends it.
const std::vector<int> kWorkedSpO2
    = { 97, 97, 96, 95, 93, 92, 91, 90, 91, 92, 93, 92, 91, 90, 93, 94, 95, 95 };

std::vector<int> FirstSamples(const std::vector<int>& values, int count)
{
    return { values.begin(), values.begin() + count };
}

std::vector<int> WithSample(std::vector<int> values, int index, int value)
{
    values[static_cast<std::size_t>(index)] = value;
    return values;
}

// SpO2 events, depth 4 and at least 10 samples; the pulse rate stays constant.
const EventCase kSpO2Cases[] = {
    { "worked recording", kWorkedSpO2, { { 4, 11, 93, 90, 2 } } },
    { "open at the last sample", FirstSamples(kWorkedSpO2, 15), { { 4, 11, 93, 90, 2 } } },
    { "one sample above the level before ten", WithSample(FirstSamples(kWorkedSpO2, 15), 13, 94), {} },
    { "drop of exactly the depth held ten", Join({ { 96 }, Repeat(92, 10), { 96 } }),
        { { 1, 10, 92, 92, 4 } } },
    { "drop one short of the depth", Join({ { 96 }, Repeat(93, 20), { 96 } }), {} },
    { "held nine", Join({ { 96 }, Repeat(92, 9), { 96 } }), {} },
    { "from the first sample to the end", Join({ { 96 }, Repeat(92, 10) }), { { 1, 10, 92, 92, 4 } } },
    { "held through the last sample", Join({ Repeat(96, 5), Repeat(90, 10) }), { { 5, 10, 90, 90, 6 } } },
    { "nine before the end", Join({ Repeat(96, 5), Repeat(90, 9) }), {} },
    { "depth spread over two runs", Join({ { 96, 94, 95 }, Repeat(92, 20) }), {} },
    { "no resume after the level is left", Join({ { 96 }, Repeat(92, 10), { 93 }, Repeat(92, 10), { 96 } }),
        { { 1, 10, 92, 92, 4 } } },
    { "two events", Join({ { 96 }, Repeat(92, 10), { 96 }, { 95, 90 }, Repeat(89, 11), { 97 } }),
        { { 1, 10, 92, 92, 4 }, { 13, 12, 90, 89, 5 } } },
    { "constant", Repeat(95, 50), {} },
    { "one sample", { 80 }, {} },
    { "no sample", {}, {} },
};

class SpO2Events : public AnalysisTest, public testing::WithParamInterface<EventCase> { };

TEST_P(SpO2Events, AreFoundAsTheRecordingHoldsThem)
{
    const EventCase& c = GetParam();
    LoadChannels(c.values, c.values.empty() ? std::vector<int>() : std::vector<int> { 70 });
    analysis.ComputeAnalysis();
    EXPECT_EQ(EventList(analysis.m_pSpO2Events), c.events);
    EXPECT_EQ(analysis.m_nSpO2EventCount, static_cast<int>(c.events.size()));
    EXPECT_EQ(analysis.m_pPulseEvents, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Analysis, SpO2Events, testing::ValuesIn(kSpO2Cases));

// Pulse events, depth 6 and at least 8 samples; SpO2 stays constant.
const EventCase kPulseCases[] = {
    { "worked recording", { 72, 70, 66, 64, 63, 64, 65, 66, 64, 66, 67 }, { { 2, 8, 66, 63, 4 } } },
    { "held eight", Join({ { 80 }, Repeat(74, 8), { 80 } }), { { 1, 8, 74, 74, 6 } } },
    { "held seven", Join({ { 80 }, Repeat(74, 7), { 80 } }), {} },
    { "drop one short of the depth", Join({ { 80 }, Repeat(75, 20) }), {} },
    { "rises never open an event", Join({ { 60 }, Repeat(160, 20), { 60 } }), {} },
};

class PulseEvents : public AnalysisTest, public testing::WithParamInterface<EventCase> { };

TEST_P(PulseEvents, AreFoundAsTheRecordingHoldsThem)
{
    const EventCase& c = GetParam();
    LoadChannels({ 97 }, c.values);
    analysis.ComputeAnalysis();
    EXPECT_EQ(EventList(analysis.m_pPulseEvents), c.events);
    EXPECT_EQ(analysis.m_nPulseEventCount, static_cast<int>(c.events.size()));
    EXPECT_EQ(analysis.m_pSpO2Events, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Analysis, PulseEvents, testing::ValuesIn(kPulseCases));

TEST_F(AnalysisTest, BothChannelsRunInTheSamePassWithTheirOwnRules)
{
    // The same dip in both channels: deep enough for both, 9 samples long, so only the pulse
    // rate's shorter minimum lets it count.
    const std::vector<int> dip = Join({ { 90 }, Repeat(80, 9), { 90 } });
    LoadChannels(dip, dip);
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_nSpO2EventCount, 0);
    EXPECT_EQ(EventList(analysis.m_pPulseEvents), (std::vector<ExpectedEvent> { { 1, 9, 80, 80, 10 } }));
}

TEST_F(AnalysisTest, StoredDepthsDecideWhatOpensAnEvent)
{
    Store(kDesaturationsEventSetting, 2);
    Store(kPulseEventSetting, 12);
    LoadChannels(Join({ { 96 }, Repeat(94, 10), { 96 } }), Join({ { 90 }, Repeat(80, 10), { 90 } }));
    analysis.ComputeAnalysis();
    EXPECT_EQ(EventList(analysis.m_pSpO2Events), (std::vector<ExpectedEvent> { { 1, 10, 94, 94, 2 } }));
    EXPECT_EQ(analysis.m_pPulseEvents, nullptr);
}

TEST_F(AnalysisTest, DepthsOutsideTheDialogsRangeRunWithoutFault)
{
    const std::vector<int> dip = Join({ { 96 }, Repeat(92, 10), { 96 } });
    LoadChannels(dip, dip);
    for (std::int32_t depth :
        { 0, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() }) {
        Store(kDesaturationsEventSetting, depth);
        Store(kPulseEventSetting, depth);
        analysis.ComputeAnalysis();
        EXPECT_EQ(analysis.m_nSpO2EventCount, static_cast<int>(EventList(analysis.m_pSpO2Events).size()));
    }
    EXPECT_EQ(analysis.m_nSpO2EventCount, 0) << "no drop reaches the largest depth";
}

// Desaturation dips of the given lengths and levels from a baseline of 97, one every 100 samples.
std::vector<int> SpO2Dips(int count, const std::vector<std::pair<int, int>>& dips)
{
    std::vector<int> values = Repeat(97, count);
    int start = 100;
    for (const auto& [length, level] : dips) {
        std::fill_n(values.begin() + start, length, level);
        start += 100;
    }
    return values;
}

struct IndexCase {
    int samples;
    int events;
    float index;
};

TEST_F(AnalysisTest, IndexIsEventsPerHourOfRecording)
{
    for (const IndexCase& c : { IndexCase { 3600, 3, 3.0f }, IndexCase { 1800, 3, 6.0f },
             IndexCase { 7200, 1, 0.5f }, IndexCase { 1, 0, 0.0f } }) {
        const std::vector<std::pair<int, int>> dips(static_cast<std::size_t>(c.events), { 10, 90 });
        LoadChannels(SpO2Dips(c.samples, dips), { 70 });
        analysis.ComputeAnalysis();
        EXPECT_EQ(analysis.m_nSpO2EventCount, c.events) << c.samples;
        EXPECT_FLOAT_EQ(analysis.m_fSpO2Index, c.index) << c.samples;
        EXPECT_FLOAT_EQ(analysis.m_fPulseIndex, 0.0f) << c.samples;
    }
}

TEST_F(AnalysisTest, DerivedValuesSumAndAverageTheEvents)
{
    // Durations 10, 11 and 14; levels 90, 88 and 85 (drops 7, 9 and 12 from 97).
    LoadChannels(SpO2Dips(1000, { { 10, 90 }, { 11, 88 }, { 14, 85 } }), { 70 });
    analysis.ComputeAnalysis();
    ASSERT_EQ(analysis.m_nSpO2EventCount, 3);
    EXPECT_EQ(analysis.m_nSpO2TotalDuration, 35);
    EXPECT_EQ(analysis.m_nSpO2AvgDuration, 11); // 35 / 3, truncated
    EXPECT_EQ(analysis.m_nSpO2MaxDuration, 14);
    EXPECT_EQ(analysis.m_nSpO2AvgMax, 87); // (90 + 88 + 85) / 3 = 87.67
    EXPECT_EQ(analysis.m_nSpO2AvgMin, 87);
    EXPECT_EQ(analysis.m_nSpO2MaxStartDrop, 12);
    EXPECT_EQ(analysis.m_nPulseEventCount, 0);
    EXPECT_EQ(analysis.m_nPulseTotalDuration, 0);
    EXPECT_EQ(analysis.m_nPulseAvgDuration, 0);
    EXPECT_EQ(analysis.m_nPulseAvgMax, 0);
    EXPECT_EQ(analysis.m_nPulseMaxStartDrop, 0);
}

TEST_F(AnalysisTest, ARunReplacesThePreviousResults)
{
    LoadChannels(SpO2Dips(1000, { { 10, 90 }, { 12, 88 } }), Join({ { 80 }, Repeat(70, 8), { 80 } }));
    analysis.ComputeAnalysis();
    const std::vector<ExpectedEvent> spo2 = EventList(analysis.m_pSpO2Events);
    const std::vector<ExpectedEvent> pulse = EventList(analysis.m_pPulseEvents);
    const float index = analysis.m_fSpO2Index;
    analysis.ComputeAnalysis();
    EXPECT_EQ(EventList(analysis.m_pSpO2Events), spo2);
    EXPECT_EQ(EventList(analysis.m_pPulseEvents), pulse);
    EXPECT_EQ(analysis.m_nSpO2EventCount, 2);
    EXPECT_EQ(analysis.m_nPulseEventCount, 1);
    EXPECT_EQ(analysis.m_nSpO2TotalDuration, 22);
    EXPECT_FLOAT_EQ(analysis.m_fSpO2Index, index);

    LoadChannels(Repeat(97, 10), { 70 });
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_pSpO2Events, nullptr);
    EXPECT_EQ(analysis.m_pPulseEvents, nullptr);
    EXPECT_EQ(analysis.m_nSpO2EventCount, 0);
    EXPECT_EQ(analysis.m_nSpO2TotalDuration, 0);
    EXPECT_EQ(analysis.m_nSpO2MaxDuration, 0);
    EXPECT_EQ(analysis.m_nSpO2AvgMin, 0);
    EXPECT_FLOAT_EQ(analysis.m_fSpO2Index, 0.0f);
}

TEST_F(AnalysisTest, EmptyRecordingHasNoEventsAndNoIndex)
{
    LoadChannels(Repeat(97, 1000), { 70 });
    analysis.ComputeAnalysis();
    g_nSampleCount = 0;
    analysis.ComputeAnalysis();
    EXPECT_EQ(analysis.m_pSpO2Events, nullptr);
    EXPECT_EQ(analysis.m_nSpO2EventCount, 0);
    EXPECT_EQ(analysis.m_nPulseEventCount, 0);
    EXPECT_FLOAT_EQ(analysis.m_fSpO2Index, 0.0f);
    EXPECT_FLOAT_EQ(analysis.m_fPulseIndex, 0.0f);
}

} // namespace
