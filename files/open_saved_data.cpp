#include "app/message_box.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "files/file_dialog.h"
#include "files/recording_files.h"
#include "files/saved_recording.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// The whole of a file that may be a saved recording; nothing when it cannot be read or is no
// regular file of a size a saved recording can have (such a file is judged empty or too long).
std::optional<QByteArray> ReadCandidateFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size <= 0 || static_cast<quint64>(size) > SavedRecordingFile::kMaxFileSize)
        return std::nullopt;
    QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return std::nullopt;
    return bytes;
}

// Makes a file's contents the current recording. No sample of the recording shown before stays
// behind the new one: whatever reads the first sample of an empty recording finds nothing.
void TakeRecording(const SavedRecordingFile::Contents& contents)
{
    const int count = static_cast<int>(contents.Count());
    contents.CopySamples(g_Samples);
    std::fill(g_Samples + count, g_Samples + kMaxSamples, SampleRecord {});
    g_nSampleCount = count;
    g_CurPatient = PatientRecord {}; // no field of the previous patient may stay behind
    g_CurPatient.id = contents.recordingId;
    g_strReportTitle = contents.title;
}

} // namespace

SavedRecordingFile::ReadResult ReadSavedRecordingStep(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadCandidateFile(path);
    if (!bytes)
        return SavedRecordingFile::ReadResult::Rejected;
    SavedRecordingFile::Contents contents;
    const SavedRecordingFile::ReadResult result
        = SavedRecordingFile::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()),
                                         static_cast<std::size_t>(bytes->size())),
            contents);
    if (result == SavedRecordingFile::ReadResult::Accepted)
        TakeRecording(contents);
    return result;
}

bool OpenSavedData(QWidget* parent)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.defaultSuffix = QStringLiteral("dat");
    request.nameFilters = QStringList { QStringLiteral("Data file(*.dat)") };
    const std::optional<QString> path = RunFileDialog(request, parent);
    if (!path)
        return false;

    const SavedRecordingFile::ReadResult result = ReadSavedRecordingStep(*path);
    if (result == SavedRecordingFile::ReadResult::Rejected) {
        TandrelMessageBox(LoadStringRes(IDS_CANNOT_OPEN_FILE));
        return false;
    }
    if (result == SavedRecordingFile::ReadResult::TitleBeyondEnd) {
        TandrelMessageBox(QString::fromLatin1(kUnexpectedEndOfFileText));
        return false;
    }
    return true;
}
