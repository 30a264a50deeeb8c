// The cost of saving and opening the largest recording (518,400 samples) and of its text export,
// each beside writing or reading the same number of bytes through the same file layer, so that the
// ratio shows what the file format adds. Every write is the program's safe replacement (temporary
// file, fsync, rename), the baselines included. Run by hand:
//   tandrel_bench --benchmark_filter='Saved|Bytes|Text'
#include "app/records.h"
#include "files/recording_files.h"
#include "files/saved_recording.h"
#include "files/text_export.h"
#include "platform/file_replacement.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

namespace {

// A folder of its own for the files and for the settings store the text export reads.
const QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    static const bool configured
        = setenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()).constData(), 1) == 0;
    (void)configured;
    return folder;
}

QString PathOf(const char* name)
{
    return Folder().filePath(QString::fromLatin1(name));
}

void LoadLargestRecording()
{
    for (int i = 0; i < kMaxSamples; ++i) {
        SampleRecord& sample = g_Samples[i];
        sample.id = 1;
        sample.year = 11;
        sample.month = 12;
        sample.day = static_cast<std::uint8_t>(1 + i / 86400);
        sample.hour = static_cast<std::uint8_t>(i / 3600 % 24);
        sample.minute = static_cast<std::uint8_t>(i / 60 % 60);
        sample.second = static_cast<std::uint8_t>(i % 60);
        sample.spo2 = static_cast<std::uint8_t>(85 + i % 15);
        sample.pulseRate = static_cast<std::uint8_t>(55 + i % 60);
        sample.extra = static_cast<std::uint16_t>(i);
    }
    g_nSampleCount = kMaxSamples;
    g_CurPatient = {};
    g_CurPatient.id = 1;
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 SavedFileSize()
{
    return static_cast<qint64>(
               SavedRecordingFile::kHeaderSize + SavedRecordingFile::kSampleSize * kMaxSamples)
        + 26; // the title "ReportTitle"
}

void BM_SavedRecordingWrite(benchmark::State& state)
{
    LoadLargestRecording();
    const QString path = PathOf("largest.dat");
    for (auto _ : state) {
        if (!WriteSavedRecordingStep(path))
            state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * SavedFileSize());
}
BENCHMARK(BM_SavedRecordingWrite)->Unit(benchmark::kMillisecond);

void BM_BytesWrite(benchmark::State& state)
{
    const QByteArray bytes(state.range(0), 'b');
    const QString path = PathOf("bytes.bin");
    for (auto _ : state) {
        if (!platform::ReplaceFileContents(path, bytes))
            state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BytesWrite)->Arg(SavedFileSize())->Unit(benchmark::kMillisecond);

void BM_SavedRecordingRead(benchmark::State& state)
{
    LoadLargestRecording();
    const QString path = PathOf("largest.dat");
    if (!WriteSavedRecordingStep(path))
        state.SkipWithError("not written");
    for (auto _ : state) {
        if (ReadSavedRecordingStep(path) != SavedRecordingFile::ReadResult::Accepted)
            state.SkipWithError("not accepted");
        benchmark::DoNotOptimize(g_Samples[kMaxSamples - 1]);
    }
    state.SetBytesProcessed(state.iterations() * SavedFileSize());
}
BENCHMARK(BM_SavedRecordingRead)->Unit(benchmark::kMillisecond);

void BM_BytesRead(benchmark::State& state)
{
    const QString path = PathOf("bytes-read.bin");
    platform::ReplaceFileContents(path, QByteArray(state.range(0), 'b'));
    for (auto _ : state) {
        const QByteArray bytes = ReadWhole(path);
        if (bytes.size() != state.range(0))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BytesRead)->Arg(SavedFileSize())->Unit(benchmark::kMillisecond);

// The least any reader does: the same bytes read and copied into the store, unchecked.
void BM_BytesReadAndStored(benchmark::State& state)
{
    const QString path = PathOf("bytes-read.bin");
    platform::ReplaceFileContents(path, QByteArray(state.range(0), 'b'));
    for (auto _ : state) {
        const QByteArray bytes = ReadWhole(path);
        std::memcpy(
            g_Samples, bytes.constData(), std::min(sizeof g_Samples, static_cast<std::size_t>(bytes.size())));
        benchmark::DoNotOptimize(g_Samples[kMaxSamples - 1]);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BytesReadAndStored)->Arg(SavedFileSize())->Unit(benchmark::kMillisecond);

void BM_TextExportWrite(benchmark::State& state)
{
    LoadLargestRecording();
    const QString path = PathOf("largest.txt");
    for (auto _ : state) {
        if (!WriteTextExportStep(path))
            state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_TextExportWrite)->Unit(benchmark::kMillisecond);

// A buffer of the text export's size.
void BM_TextSizedBytesWrite(benchmark::State& state)
{
    LoadLargestRecording();
    const QByteArray bytes(TextExport::Encode(g_CurPatient, g_Samples, g_nSampleCount).size(), 't');
    const QString path = PathOf("text-bytes.bin");
    for (auto _ : state) {
        if (!platform::ReplaceFileContents(path, bytes))
            state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TextSizedBytesWrite)->Unit(benchmark::kMillisecond);

} // namespace
