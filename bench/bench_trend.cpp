// The cost of one trend page: it follows the client width (s segments per curve), not the length
// of the recording. Run by hand: tandrel_bench --benchmark_filter=Trend
#include "app/records.h"
#include "views/trend_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "tandrel_bench";
    static char* argv[] = { name, nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    return application;
}

void LoadRecording(int count)
{
    for (int i = 0; i < count; ++i) {
        SampleRecord& sample = g_Samples[i];
        sample.id = 1;
        sample.year = 11;
        sample.month = 12;
        sample.day = 12;
        sample.hour = static_cast<std::uint8_t>(i / 3600 % 24);
        sample.minute = static_cast<std::uint8_t>(i / 60 % 60);
        sample.second = static_cast<std::uint8_t>(i % 60);
        sample.spo2 = static_cast<std::uint8_t>(85 + i % 15);
        sample.pulseRate = static_cast<std::uint8_t>(55 + i % 60);
    }
    g_nSampleCount = count;
}

// The view paints into target exactly as on screen.
struct TrendBench {
    TrendBench(int sampleCount, int width, int height)
        : target(width, height, QImage::Format_RGB32)
    {
        Application();
        LoadRecording(sampleCount);
        g_nCurPage = 0;
        view.resize(width, height);
        view.OnInitialUpdate();
    }
    ~TrendBench()
    {
        g_nSampleCount = 0;
        g_nCurPage = 0;
    }
    void Paint()
    {
        QPainter painter(&target);
        view.OnDraw(painter);
    }
    QApplication& application = Application(); // before the first widget
    CTZ418TrendView view;
    QImage target;
};

void BM_TrendPaint(benchmark::State& state)
{
    TrendBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 700);
    bench.Paint(); // the first paint fills the glyph caches: measure the paints that follow
    for (auto _ : state)
        bench.Paint();
}
BENCHMARK(BM_TrendPaint)
    ->Args({ 518400, 1024 })
    ->Args({ 518400, 1920 })
    ->Args({ 900, 1024 })
    ->Args({ 900, 1920 })
    ->Args({ 1680, 1920 }); // one full page at 1920 pixels, as 900 samples are at 1024

void BM_TrendPageDownAndPaint(benchmark::State& state)
{
    TrendBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 700);
    bench.Paint();
    for (auto _ : state) {
        if (g_nCurPage + 1 >= bench.view.m_nPageCount)
            g_nCurPage = 0;
        bench.view.OnPageDown();
        bench.Paint();
    }
}
BENCHMARK(BM_TrendPageDownAndPaint)->Args({ 518400, 1024 })->Args({ 518400, 1920 })->Args({ 900, 1024 });
} // namespace
