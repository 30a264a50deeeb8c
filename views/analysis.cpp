#include "views/analysis.h"

#include "app/main_frame.h"
#include "app/records.h"
#include "app/settings_store.h"

#include <QString>
#include <algorithm>

AnalysisSummary g_Summary;

std::uint32_t ReadAnalysisSetting(const AnalysisSetting& setting)
{
    return ReadSettingDword(QString::fromLatin1(setting.name), setting.defaultValue);
}

namespace {

using ChannelValue = std::uint8_t SampleRecord::*;

// The samples an analysis looks at: the store's count, kept inside the store.
int AnalysedSampleCount()
{
    return std::clamp(g_nSampleCount, 0, kMaxSamples);
}

// Thresholds and depths are 32-bit settings compared as signed integers.
std::int32_t ReadSignedSetting(const AnalysisSetting& setting)
{
    return static_cast<std::int32_t>(ReadAnalysisSetting(setting));
}

// The state machine of one channel: an event opens at the first sample of a non-rising run that
// lies at least the depth below the value where the run began, and holds while the samples stay
// at or below that level; it counts when it holds at least the minimum number of samples.
class EventDetector {
public:
    EventDetector(std::int32_t depth, int minLength, EventNode*& head, int& count)
        : m_depth(depth)
        , m_minLength(minLength)
        , m_head(head)
        , m_count(count)
    {
    }

    // Step j compares sample j (value v) with sample j - 1 (value p).
    void Step(int j, int v, int p, bool lastStep)
    {
        if (m_inEvent) {
            StepInEvent(v, lastStep);
            return;
        }
        if (v > p) {
            m_falling = false;
            return;
        }
        m_n = 0;
        m_startDrop = p - v;
        if (!m_falling)
            m_ref = p;
        m_falling = true;
        // 64 bits: a depth from the registry may lie anywhere in the 32-bit range.
        if (m_ref - v >= m_depth) {
            m_ref -= m_depth;
            m_n = 1;
            m_inEvent = true;
            m_start = j;
        }
    }

private:
    void StepInEvent(int v, bool lastStep)
    {
        if (v <= m_ref) {
            ++m_n;
            if (lastStep && m_n >= m_minLength)
                Record();
            return;
        }
        // The sample above the level ends the event and starts nothing in this step.
        m_inEvent = false;
        m_falling = false;
        if (m_n >= m_minLength)
            Record();
    }

    void Record()
    {
        ++m_count;
        auto* node = new EventNode;
        node->start = m_start;
        node->duration = m_n;
        node->startDrop = m_startDrop;
        node->prev = m_tail;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        m_n = 0;
    }

    const std::int64_t m_depth;
    const int m_minLength;
    EventNode*& m_head;
    EventNode* m_tail = nullptr; // the list is built from empty, so appending needs no walk
    int& m_count;

    bool m_inEvent = false;
    bool m_falling = false; // a non-rising run is under way
    std::int64_t m_ref = 0; // where the run began; inside an event, the level not to exceed
    int m_n = 0;
    int m_start = 0;
    int m_startDrop = 0;
};

// Highest and lowest channel value over each event's own samples.
void SetEventExtremes(EventNode* head, ChannelValue value, int sampleCount)
{
    for (EventNode* node = head; node; node = node->next) {
        const int first = std::clamp(node->start, 0, sampleCount);
        const int end = std::clamp(node->start + node->duration, first, sampleCount);
        if (first == end)
            continue;
        const auto [low, high] = std::minmax_element(g_Samples + first, g_Samples + end,
            [value](const SampleRecord& a, const SampleRecord& b) { return a.*value < b.*value; });
        node->minValue = (*low).*value;
        node->maxValue = (*high).*value;
    }
}

struct EventTotals {
    int totalDuration = 0;
    int sumMax = 0;
    int sumMin = 0;
    int maxStartDrop = 0;
    int maxDuration = 0;
};

EventTotals SumEvents(const EventNode* head)
{
    EventTotals totals;
    if (!head)
        return totals;
    totals.maxStartDrop = head->startDrop;
    totals.maxDuration = head->duration;
    for (const EventNode* node = head; node; node = node->next) {
        totals.totalDuration += node->duration;
        totals.sumMax += node->maxValue;
        totals.sumMin += node->minValue;
        totals.maxStartDrop = std::max(totals.maxStartDrop, node->startDrop);
        totals.maxDuration = std::max(totals.maxDuration, node->duration);
    }
    return totals;
}

// The derived values of one channel; the averages stay 0 without events.
void ApplyEventTotals(const EventNode* head, int count, int& totalDuration, int& avgDuration, int& avgMax,
    int& avgMin, int& maxStartDrop, int& maxDuration)
{
    const EventTotals totals = SumEvents(head);
    totalDuration = totals.totalDuration;
    maxStartDrop = totals.maxStartDrop;
    maxDuration = totals.maxDuration;
    if (count == 0)
        return;
    avgMax = totals.sumMax / count;
    avgMin = totals.sumMin / count;
    avgDuration = totals.totalDuration / count;
}

// Frees both lists and clears every value the event detection accumulates into.
void ResetEventResults(CMainFrame& frame)
{
    frame.FreeEventLists();
    frame.m_nSpO2EventCount = frame.m_nPulseEventCount = 0;
    frame.m_nSpO2AvgDuration = frame.m_nPulseAvgDuration = 0;
    frame.m_fSpO2Index = frame.m_fPulseIndex = 0.0f;
    frame.m_nSpO2TotalDuration = frame.m_nPulseTotalDuration = 0;
    frame.m_nSpO2AvgMax = frame.m_nPulseAvgMax = 0;
    frame.m_nSpO2AvgMin = frame.m_nPulseAvgMin = 0;
    frame.m_nSpO2MaxStartDrop = frame.m_nPulseMaxStartDrop = 0;
    frame.m_nSpO2MaxDuration = frame.m_nPulseMaxDuration = 0;
}

} // namespace

void CMainFrame::ComputeAnalysis()
{
    ResetEventResults(*this);
    m_nSaturationsHigh = ReadSignedSetting(kSaturationsHighSetting);
    m_nSaturationsLow = ReadSignedSetting(kSaturationsLowSetting);
    m_nPrHigh = ReadSignedSetting(kPrHighSetting);
    m_nPrLow = ReadSignedSetting(kPrLowSetting);

    // An empty recording has no extremes and no mean: the summary then holds zeros.
    g_Summary = {};
    const int count = AnalysedSampleCount();
    if (count > 0) {
        int maxSpO2 = g_Samples[0].spo2;
        int minSpO2 = g_Samples[0].spo2;
        int maxPR = g_Samples[0].pulseRate;
        int minPR = g_Samples[0].pulseRate;
        double sumSpO2 = 0.0;
        double sumPR = 0.0;
        for (int i = 0; i < count; ++i) {
            const int spo2 = g_Samples[i].spo2;
            const int pulseRate = g_Samples[i].pulseRate;
            sumSpO2 += spo2;
            sumPR += pulseRate;
            g_Summary.highSpO2Count += spo2 > m_nSaturationsHigh ? 1 : 0;
            g_Summary.lowSpO2Count += spo2 < m_nSaturationsLow ? 1 : 0;
            g_Summary.highPrCount += pulseRate > m_nPrHigh ? 1 : 0;
            g_Summary.lowPrCount += pulseRate < m_nPrLow ? 1 : 0;
            maxSpO2 = std::max(maxSpO2, spo2);
            minSpO2 = std::min(minSpO2, spo2);
            maxPR = std::max(maxPR, pulseRate);
            minPR = std::min(minPR, pulseRate);
        }
        g_Summary.maxSpO2 = maxSpO2;
        g_Summary.minSpO2 = minSpO2;
        g_Summary.meanSpO2 = static_cast<std::int32_t>(sumSpO2 / count);
        g_Summary.maxPR = maxPR;
        g_Summary.minPR = minPR;
        g_Summary.meanPR = static_cast<std::int32_t>(sumPR / count);
    }
    DetectEvents();
}

void CMainFrame::DetectEvents()
{
    ResetEventResults(*this);
    const int count = AnalysedSampleCount();
    EventDetector spo2Events(ReadSignedSetting(kDesaturationsEventSetting), kMinSpO2EventSamples,
        m_pSpO2Events, m_nSpO2EventCount);
    EventDetector pulseEvents(
        ReadSignedSetting(kPulseEventSetting), kMinPulseEventSamples, m_pPulseEvents, m_nPulseEventCount);
    for (int j = 1; j < count; ++j) {
        const bool lastStep = j == count - 1;
        spo2Events.Step(j, g_Samples[j].spo2, g_Samples[j - 1].spo2, lastStep);
        pulseEvents.Step(j, g_Samples[j].pulseRate, g_Samples[j - 1].pulseRate, lastStep);
    }
    SetEventExtremes(m_pSpO2Events, &SampleRecord::spo2, count);
    SetEventExtremes(m_pPulseEvents, &SampleRecord::pulseRate, count);

    const float hours = static_cast<float>(count / 3600.0);
    if (hours != 0.0f) {
        m_fSpO2Index = static_cast<float>(m_nSpO2EventCount) / hours;
        m_fPulseIndex = static_cast<float>(m_nPulseEventCount) / hours;
    }
    ApplyEventTotals(m_pSpO2Events, m_nSpO2EventCount, m_nSpO2TotalDuration, m_nSpO2AvgDuration,
        m_nSpO2AvgMax, m_nSpO2AvgMin, m_nSpO2MaxStartDrop, m_nSpO2MaxDuration);
    ApplyEventTotals(m_pPulseEvents, m_nPulseEventCount, m_nPulseTotalDuration, m_nPulseAvgDuration,
        m_nPulseAvgMax, m_nPulseAvgMin, m_nPulseMaxStartDrop, m_nPulseMaxDuration);
}
