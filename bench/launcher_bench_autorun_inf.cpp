// The cost of reading and applying the largest autorun.inf the launcher accepts (16 MiB of short
// settings lines), beside reading the same file's bytes, so that the ratio shows what splitting the
// file and looking up every key adds. Run by hand:
//   autorun_bench --benchmark_filter=AutorunInf
#include "launcher/autorun_inf.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString& LargestAutorunInf()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("autorun.inf"));
        constexpr qsizetype kLargest = 16 * 1024 * 1024;
        QByteArray text = "[autorun]\r\ntitle=Big\r\n";
        while (text.size() < kLargest - 64)
            text += "k=\n";
        text += "html=.\\x\\i.htm";
        text.append(kLargest - text.size(), ' ');
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return QString();
        return file;
    }();
    return path;
}

void AutorunInfReadAndApplied(benchmark::State& state)
{
    const QString& path = LargestAutorunInf();
    for (auto _ : state) {
        const std::optional<AutorunInf> inf = AutorunInf::Load(path);
        if (!inf) {
            state.SkipWithError("the file was not read");
            return;
        }
        benchmark::DoNotOptimize(ReadAutorunSettings(*inf, "/cd"));
    }
}
BENCHMARK(AutorunInfReadAndApplied)->Unit(benchmark::kMillisecond);

void AutorunInfBytesRead(benchmark::State& state)
{
    const QString& path = LargestAutorunInf();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file was not read");
            return;
        }
        benchmark::DoNotOptimize(file.readAll());
    }
}
BENCHMARK(AutorunInfBytesRead)->Unit(benchmark::kMillisecond);

} // namespace
