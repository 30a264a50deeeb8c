// Statistics and event detection of the current recording: the summary of both channels and the
// settings the analysis reads. The event lists and the derived event values are members of
// CMainFrame (ComputeAnalysis, DetectEvents).
#pragma once

#include <cstdint>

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

// Shortest events that count: desaturation events in SpO2 samples, pulse events in pulse samples.
inline constexpr int kMinSpO2EventSamples = 10;
inline constexpr int kMinPulseEventSamples = 8;
