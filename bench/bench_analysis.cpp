// The analysis of a full recording (518,400 samples: statistics and event detection of both
// channels, both event lists) against one plain pass over the same samples, the least any analysis
// costs. Run by hand: tandrel_bench --benchmark_filter=Analysis
#include "app/records.h"
#include "views/analysis.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// A night with a desaturation of 6 points for 40 s every 5 minutes and a pulse-rate dip of 10 bpm
// for 30 s every 7 minutes, over a baseline that wanders by a point or two.
void LoadNight()
{
    for (int i = 0; i < kMaxSamples; ++i) {
        SampleRecord& sample = g_Samples[i];
        sample.id = 1;
        sample.hour = static_cast<std::uint8_t>(i / 3600 % 24);
        sample.minute = static_cast<std::uint8_t>(i / 60 % 60);
        sample.second = static_cast<std::uint8_t>(i % 60);
        const int wander = i / 7 % 3;
        sample.spo2 = static_cast<std::uint8_t>(95 + wander - (i % 300 < 40 ? 6 : 0));
        sample.pulseRate = static_cast<std::uint8_t>(72 + wander - (i % 420 < 30 ? 10 : 0));
    }
    g_nSampleCount = kMaxSamples;
}

// The settings are read from a registry of their own, which holds none: every one has its default.
void UseEmptySettings()
{
    static QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
}

void Analysis_PlainPass(benchmark::State& state)
{
    LoadNight();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 0; i < g_nSampleCount; ++i)
            sum += g_Samples[i].spo2 + g_Samples[i].pulseRate;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * g_nSampleCount);
    g_nSampleCount = 0;
}
BENCHMARK(Analysis_PlainPass)->Unit(benchmark::kMillisecond);

// What the analysis page and the event report run: the settings are read each time.
void Analysis_CurrentRecording(benchmark::State& state)
{
    UseEmptySettings();
    LoadNight();
    AnalysisResults results;
    for (auto _ : state) {
        AnalyseCurrentRecording(results);
        benchmark::DoNotOptimize(results.m_pSpO2Events);
    }
    state.counters["spo2Events"] = results.m_nSpO2EventCount;
    state.counters["pulseEvents"] = results.m_nPulseEventCount;
    state.SetItemsProcessed(state.iterations() * g_nSampleCount);
    FreeAnalysisEvents(results);
    g_nSampleCount = 0;
}
BENCHMARK(Analysis_CurrentRecording)->Unit(benchmark::kMillisecond);

// The arithmetic alone, with the settings read once before.
void Analysis_Samples(benchmark::State& state)
{
    UseEmptySettings();
    LoadNight();
    const AnalysisThresholds thresholds = ReadAnalysisThresholds();
    AnalysisSummary summary;
    AnalysisResults results;
    for (auto _ : state) {
        AnalyseSamples(g_Samples, g_nSampleCount, thresholds, summary, results);
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(state.iterations() * g_nSampleCount);
    FreeAnalysisEvents(results);
    g_nSampleCount = 0;
}
BENCHMARK(Analysis_Samples)->Unit(benchmark::kMillisecond);

} // namespace
