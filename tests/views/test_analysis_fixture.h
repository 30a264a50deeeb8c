// The analysis functions run on the current recording, a settings key that starts empty for every
// test, and recordings given as the values of both channels.
#pragma once

#include "app/records.h"
#include "app/settings_store.h"
#include "platform/registry.h"
#include "support_recording.h"
#include "views/analysis.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// What a test expects of one event node.
struct ExpectedEvent {
    int start;
    int duration;
    int maxValue;
    int minValue;
    int startDrop;

    friend bool operator==(const ExpectedEvent&, const ExpectedEvent&) = default;
};

inline void PrintTo(const ExpectedEvent& e, std::ostream* out)
{
    *out << "{start " << e.start << ", duration " << e.duration << ", max " << e.maxValue << ", min "
         << e.minValue << ", drop " << e.startDrop << "}";
}

// The list from its head, checking every back link on the way.
inline std::vector<ExpectedEvent> EventList(const EventNode* head)
{
    std::vector<ExpectedEvent> events;
    const EventNode* previous = nullptr;
    for (const EventNode* node = head; node; node = node->next) {
        EXPECT_EQ(node->prev, previous) << "back link of the event at " << node->start;
        events.push_back({ node->start, node->duration, node->maxValue, node->minValue, node->startDrop });
        previous = node;
    }
    return events;
}

// Loads a recording whose channels hold these values; the shorter one is padded with its last
// value (or 70 when it is empty).
inline void LoadChannels(const std::vector<int>& spo2, const std::vector<int>& pulseRate)
{
    const int count = static_cast<int>(std::max(spo2.size(), pulseRate.size()));
    const auto at = [](const std::vector<int>& values, int i) {
        if (values.empty())
            return 70;
        return values[std::min<std::size_t>(static_cast<std::size_t>(i), values.size() - 1)];
    };
    LoadRecording(count, [&](int i) { return std::pair(at(spo2, i), at(pulseRate, i)); });
}

// A value repeated count times, for building recordings.
inline std::vector<int> Repeat(int value, int count)
{
    return std::vector<int>(static_cast<std::size_t>(count), value);
}

inline std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The results of one analysis run as the frame keeps them, freed with the test.
struct RecordingAnalysis : AnalysisResults {
    RecordingAnalysis() = default;
    ~RecordingAnalysis() { FreeAnalysisEvents(*this); }
    RecordingAnalysis(const RecordingAnalysis&) = delete;
    RecordingAnalysis& operator=(const RecordingAnalysis&) = delete;

    void ComputeAnalysis() { AnalyseCurrentRecording(*this); }
};

class AnalysisSettingsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey)); }
    void TearDown() override
    {
        platform::DeleteRegistryKey(platform::kSetupKey);
        g_nSampleCount = 0;
    }

    static void Store(const AnalysisSetting& setting, int value)
    {
        ASSERT_EQ(WriteSetting(QString::fromLatin1(setting.name), QString::number(value)), 1);
    }
};

class AnalysisTest : public AnalysisSettingsTest {
protected:
    RecordingAnalysis analysis;
};
