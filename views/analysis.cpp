#include "views/analysis.h"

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

// The samples an analysis looks at: the count given, kept inside the store's size.
int AnalysedSampleCount(const SampleRecord* samples, int count)
{
    return samples ? std::clamp(count, 0, kMaxSamples) : 0;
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
void SetEventExtremes(EventNode* head, ChannelValue value, const SampleRecord* samples, int sampleCount)
{
    for (EventNode* node = head; node; node = node->next) {
        const int first = std::clamp(node->start, 0, sampleCount);
        const int end = std::clamp(node->start + node->duration, first, sampleCount);
        if (first == end)
            continue;
        const auto [low, high] = std::minmax_element(samples + first, samples + end,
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
void ResetEventResults(AnalysisResults& results)
{
    FreeAnalysisEvents(results);
    results.m_nSpO2EventCount = results.m_nPulseEventCount = 0;
    results.m_nSpO2AvgDuration = results.m_nPulseAvgDuration = 0;
    results.m_fSpO2Index = results.m_fPulseIndex = 0.0f;
    results.m_nSpO2TotalDuration = results.m_nPulseTotalDuration = 0;
    results.m_nSpO2AvgMax = results.m_nPulseAvgMax = 0;
    results.m_nSpO2AvgMin = results.m_nPulseAvgMin = 0;
    results.m_nSpO2MaxStartDrop = results.m_nPulseMaxStartDrop = 0;
    results.m_nSpO2MaxDuration = results.m_nPulseMaxDuration = 0;
}

void DeleteEventList(EventNode*& head)
{
    while (head) {
        EventNode* next = head->next;
        delete head;
        head = next;
    }
}

} // namespace

AnalysisThresholds ReadAnalysisThresholds()
{
    return { ReadSignedSetting(kSaturationsHighSetting), ReadSignedSetting(kSaturationsLowSetting),
        ReadSignedSetting(kPrHighSetting), ReadSignedSetting(kPrLowSetting),
        ReadSignedSetting(kDesaturationsEventSetting), ReadSignedSetting(kPulseEventSetting) };
}

void FreeAnalysisEvents(AnalysisResults& results)
{
    DeleteEventList(results.m_pSpO2Events);
    DeleteEventList(results.m_pPulseEvents);
}

void AnalyseSamples(const SampleRecord* samples, int sampleCount, const AnalysisThresholds& thresholds,
    AnalysisSummary& summary, AnalysisResults& results)
{
    ResetEventResults(results);
    results.m_nSaturationsHigh = thresholds.saturationsHigh;
    results.m_nSaturationsLow = thresholds.saturationsLow;
    results.m_nPrHigh = thresholds.prHigh;
    results.m_nPrLow = thresholds.prLow;

    // An empty recording has no extremes and no mean: the summary then holds zeros.
    summary = {};
    const int count = AnalysedSampleCount(samples, sampleCount);
    if (count > 0) {
        int maxSpO2 = samples[0].spo2;
        int minSpO2 = samples[0].spo2;
        int maxPR = samples[0].pulseRate;
        int minPR = samples[0].pulseRate;
        double sumSpO2 = 0.0;
        double sumPR = 0.0;
        for (int i = 0; i < count; ++i) {
            const int spo2 = samples[i].spo2;
            const int pulseRate = samples[i].pulseRate;
            sumSpO2 += spo2;
            sumPR += pulseRate;
            summary.highSpO2Count += spo2 > results.m_nSaturationsHigh ? 1 : 0;
            summary.lowSpO2Count += spo2 < results.m_nSaturationsLow ? 1 : 0;
            summary.highPrCount += pulseRate > results.m_nPrHigh ? 1 : 0;
            summary.lowPrCount += pulseRate < results.m_nPrLow ? 1 : 0;
            maxSpO2 = std::max(maxSpO2, spo2);
            minSpO2 = std::min(minSpO2, spo2);
            maxPR = std::max(maxPR, pulseRate);
            minPR = std::min(minPR, pulseRate);
        }
        summary.maxSpO2 = maxSpO2;
        summary.minSpO2 = minSpO2;
        summary.meanSpO2 = static_cast<std::int32_t>(sumSpO2 / count);
        summary.maxPR = maxPR;
        summary.minPR = minPR;
        summary.meanPR = static_cast<std::int32_t>(sumPR / count);
    }
    DetectSampleEvents(samples, sampleCount, thresholds, results);
}

void DetectSampleEvents(const SampleRecord* samples, int sampleCount, const AnalysisThresholds& thresholds,
    AnalysisResults& results)
{
    ResetEventResults(results);
    const int count = AnalysedSampleCount(samples, sampleCount);
    EventDetector spo2Events(thresholds.desaturationsEvent, kMinSpO2EventSamples, results.m_pSpO2Events,
        results.m_nSpO2EventCount);
    EventDetector pulseEvents(
        thresholds.pulseEvent, kMinPulseEventSamples, results.m_pPulseEvents, results.m_nPulseEventCount);
    for (int j = 1; j < count; ++j) {
        const bool lastStep = j == count - 1;
        spo2Events.Step(j, samples[j].spo2, samples[j - 1].spo2, lastStep);
        pulseEvents.Step(j, samples[j].pulseRate, samples[j - 1].pulseRate, lastStep);
    }
    SetEventExtremes(results.m_pSpO2Events, &SampleRecord::spo2, samples, count);
    SetEventExtremes(results.m_pPulseEvents, &SampleRecord::pulseRate, samples, count);

    const float hours = static_cast<float>(count / 3600.0);
    if (hours != 0.0f) {
        results.m_fSpO2Index = static_cast<float>(results.m_nSpO2EventCount) / hours;
        results.m_fPulseIndex = static_cast<float>(results.m_nPulseEventCount) / hours;
    }
    ApplyEventTotals(results.m_pSpO2Events, results.m_nSpO2EventCount, results.m_nSpO2TotalDuration,
        results.m_nSpO2AvgDuration, results.m_nSpO2AvgMax, results.m_nSpO2AvgMin, results.m_nSpO2MaxStartDrop,
        results.m_nSpO2MaxDuration);
    ApplyEventTotals(results.m_pPulseEvents, results.m_nPulseEventCount, results.m_nPulseTotalDuration,
        results.m_nPulseAvgDuration, results.m_nPulseAvgMax, results.m_nPulseAvgMin,
        results.m_nPulseMaxStartDrop, results.m_nPulseMaxDuration);
}

void AnalyseCurrentRecording(AnalysisResults& results)
{
    AnalyseSamples(g_Samples, g_nSampleCount, ReadAnalysisThresholds(), g_Summary, results);
}

void DetectCurrentRecordingEvents(AnalysisResults& results)
{
    DetectSampleEvents(g_Samples, g_nSampleCount, ReadAnalysisThresholds(), results);
}
