// Statistics and event detection of a recording: the summary of both channels, the event lists
// with their derived values, and the settings the analysis reads. The main frame keeps the results
// of the last run (CMainFrame::ComputeAnalysis, CMainFrame::DetectEvents).
#pragma once

#include "app/records.h"

#include <cstdint>

// One desaturation or pulse event, a node of its channel's doubly linked list.
struct EventNode {
    std::int32_t start = 0; // 0-based index of the event's first sample
    std::int32_t duration = 0; // samples (seconds)
    std::int32_t maxValue = 0; // highest channel value inside the event
    std::int32_t minValue = 0; // lowest channel value inside the event
    std::int32_t startDrop = 0; // the one-step drop that opened the event
    EventNode* next = nullptr;
    EventNode* prev = nullptr;
};

// Maxima, minima, truncated means and threshold counts of the last analysis run, SpO2 first.
struct AnalysisSummary {
    std::int32_t maxSpO2 = 0;
    std::int32_t minSpO2 = 0;
    std::int32_t meanSpO2 = 0;
    std::int32_t highSpO2Count = 0; // samples with spo2 > SaturationsHigh
    std::int32_t lowSpO2Count = 0; // samples with spo2 < SaturationsLow
    std::int32_t maxPR = 0;
    std::int32_t minPR = 0;
    std::int32_t meanPR = 0;
    std::int32_t highPrCount = 0; // samples with pulseRate > PrHigh
    std::int32_t lowPrCount = 0; // samples with pulseRate < PrLow

    friend bool operator==(const AnalysisSummary&, const AnalysisSummary&) = default;
};
static_assert(sizeof(AnalysisSummary) == 10 * sizeof(std::int32_t));

extern AnalysisSummary g_Summary;

// One analysis setting of the settings store with the default its readers pass.
struct AnalysisSetting {
    const char* name;
    std::uint32_t defaultValue;
};

inline constexpr AnalysisSetting kSaturationsHighSetting { "SaturationsHigh", 94 };
inline constexpr AnalysisSetting kSaturationsLowSetting { "SaturationsLow", 88 };
inline constexpr AnalysisSetting kPrHighSetting { "PrHigh", 150 };
inline constexpr AnalysisSetting kPrLowSetting { "PrLow", 60 };
inline constexpr AnalysisSetting kDesaturationsEventSetting { "DesaturationsEvent", 4 }; // SpO2 depth
inline constexpr AnalysisSetting kPulseEventSetting { "PulseEvent", 6 }; // pulse-rate depth

// The stored value of a setting, or its default when it is missing.
std::uint32_t ReadAnalysisSetting(const AnalysisSetting& setting);

// The settings one analysis run reads, as the signed values it compares with.
struct AnalysisThresholds {
    std::int32_t saturationsHigh = 0;
    std::int32_t saturationsLow = 0;
    std::int32_t prHigh = 0;
    std::int32_t prLow = 0;
    std::int32_t desaturationsEvent = 0; // SpO2 depth of an event
    std::int32_t pulseEvent = 0; // pulse-rate depth of an event
};

// The stored thresholds and depths, each with its default when it is missing.
AnalysisThresholds ReadAnalysisThresholds();

// The events of both channels with their derived values, and the alarm thresholds of the run. The
// lists belong to whoever holds the results and are freed by FreeAnalysisEvents.
struct AnalysisResults {
    int m_nSpO2EventCount = 0;
    int m_nPulseEventCount = 0;
    EventNode* m_pSpO2Events = nullptr;
    EventNode* m_pPulseEvents = nullptr;
    int m_nSpO2AvgDuration = 0;
    int m_nPulseAvgDuration = 0;
    float m_fSpO2Index = 0.0f;
    float m_fPulseIndex = 0.0f;
    int m_nSpO2TotalDuration = 0;
    int m_nSpO2AvgMax = 0;
    int m_nSpO2AvgMin = 0;
    int m_nSpO2MaxStartDrop = 0;
    int m_nSpO2MaxDuration = 0;
    int m_nPulseTotalDuration = 0;
    int m_nPulseAvgMax = 0;
    int m_nPulseAvgMin = 0;
    int m_nPulseMaxStartDrop = 0;
    int m_nPulseMaxDuration = 0;
    int m_nSaturationsHigh = 0;
    int m_nSaturationsLow = 0;
    int m_nPrHigh = 0;
    int m_nPrLow = 0;
};

// Frees both event lists of results.
void FreeAnalysisEvents(AnalysisResults& results);

// Summary of the first count samples into summary, the alarm thresholds into results, then the
// events as DetectSampleEvents finds them. Without samples the summary holds zeros.
void AnalyseSamples(const SampleRecord* samples, int count, const AnalysisThresholds& thresholds,
    AnalysisSummary& summary, AnalysisResults& results);

// The events of both channels of the first count samples and their derived values; the lists held
// before are freed. The alarm thresholds in results are kept.
void DetectSampleEvents(
    const SampleRecord* samples, int count, const AnalysisThresholds& thresholds, AnalysisResults& results);

// The analysis of the current recording (g_Samples, g_nSampleCount) with the stored settings: the
// summary into g_Summary, the events and thresholds into results.
void AnalyseCurrentRecording(AnalysisResults& results);
// The event detection alone of the current recording with the stored depths.
void DetectCurrentRecordingEvents(AnalysisResults& results);

// Shortest events that count: desaturation events in SpO2 samples, pulse events in pulse samples.
inline constexpr int kMinSpO2EventSamples = 10;
inline constexpr int kMinPulseEventSamples = 8;
