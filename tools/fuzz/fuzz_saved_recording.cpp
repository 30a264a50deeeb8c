// libFuzzer target for the saved-recording reader: any file, however cut or crafted, is judged
// without reading out of bounds or allocating beyond the length window; what it accepts holds only
// plausible samples and a title that fits a file, and a recording it accepts is written back to a
// file it accepts again.
#include "files/saved_recording.h"
#include "platform/codepage.h"

#include <cstdlib>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckAccepted(const SavedRecordingFile::Contents& contents, std::size_t fileSize)
{
    const std::vector<SampleRecord> samples = contents.Samples();
    Require(contents.recordingId <= SavedRecordingFile::kMaxRecordingId);
    Require(samples.size() <= SavedRecordingFile::kMaxFileSamples);
    Require(fileSize >= SavedRecordingFile::kHeaderSize + SavedRecordingFile::kSampleSize * samples.size()
            + SavedRecordingFile::kMinTitleBytes);
    for (const SampleRecord& sample : samples)
        Require(SavedRecordingFile::IsPlausibleSample(sample));
    Require(contents.title.size() <= SavedRecordingFile::kMaxTitleUnits);
    const QByteArray rewritten = SavedRecordingFile::Encode(
        contents.recordingId, samples.data(), static_cast<int>(samples.size()), contents.title);
    SavedRecordingFile::Contents again;
    Require(SavedRecordingFile::Decode(std::span(reinterpret_cast<const std::uint8_t*>(rewritten.constData()),
                                           static_cast<std::size_t>(rewritten.size())),
                again)
        == SavedRecordingFile::ReadResult::Accepted);
    Require(again.Samples() == samples);
    Require(again.title == contents.title);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    for (const int codePage : { platform::kCodePageWestern, platform::kCodePageChinese }) {
        platform::SetCurrentCodePage(codePage);
        SavedRecordingFile::Contents contents;
        if (SavedRecordingFile::Decode(file, contents) == SavedRecordingFile::ReadResult::Accepted)
            CheckAccepted(contents, size);
    }
    return 0;
}
