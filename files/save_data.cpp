#include "app/message_box.h"
#include "app/patient_store.h"
#include "app/patient_store_report.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "files/file_dialog.h"
#include "files/recording_files.h"
#include "files/saved_recording.h"
#include "files/text_export.h"
#include "platform/file_replacement.h"

namespace {

bool IsStoredRecordingId(int id)
{
    return id >= 1 && id <= kIdCount;
}

// The text after the path's last dot, or nothing when it has none.
QString PathExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

} // namespace

QString FileNameText(const QString& name)
{
    QString text = name;
    for (QChar& unit : text) {
        if (unit == QLatin1Char('/') || unit == QLatin1Char('\\') || unit.category() == QChar::Other_Control)
            unit = QLatin1Char('_');
    }
    return text;
}

bool ReportCannotCreateFile()
{
    TandrelMessageBox(LoadStringRes(IDS_CANNOT_CREATE_FILE));
    return false;
}

int SavedRecordingNumber()
{
    return g_nSampleCount > 0 ? g_Samples[0].id : g_CurPatient.id;
}

bool WriteSavedRecordingStep(const QString& path)
{
    const int id = SavedRecordingNumber();
    const auto headerId = static_cast<std::uint8_t>(id >= 0 && id <= 0xFF ? id : 0);
    if (!platform::ReplaceFileContents(
            path, SavedRecordingFile::Encode(headerId, g_Samples, g_nSampleCount, g_strReportTitle)))
        return ReportCannotCreateFile();
    if (!IsStoredRecordingId(id)) {
        TandrelMessageBox(LoadStringRes(IDS_PATIENT_ID_INVALID));
        return false;
    }
    return true;
}

bool WriteTextExportStep(const QString& path)
{
    platform::FileReplacement file(path);
    if (!TextExport::Write(file, g_CurPatient, g_Samples, g_nSampleCount) || !file.Commit())
        return ReportCannotCreateFile();
    return true;
}

void StoreRecordingPatient()
{
    const int id = SavedRecordingNumber();
    if (!IsStoredRecordingId(id))
        return;
    if (WritePatientRecord(id - 1, g_CurPatient))
        g_IdState[static_cast<std::size_t>(id - 1)].infoStored = 1;
    else
        ReportPatientStoreFailure(kPatientNotStoredText);
}

void SaveData(QWidget* parent, CProgress*& progressDialog)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.fileName
        = QString::asprintf("ID %d  Name ", g_CurPatient.id) + FileNameText(FieldText(g_CurPatient.name));
    request.defaultSuffix = QStringLiteral("dat");
    request.nameFilters
        = QStringList { QStringLiteral("(*.dat)"), QStringLiteral("(*.txt)"), QStringLiteral("(*.xls)") };
    if (const std::optional<QString> path = RunFileDialog(request, parent)) {
        const QString extension = PathExtension(*path);
        if (extension == QLatin1String("dat")) {
            if (!WriteSavedRecordingStep(*path))
                return;
        } else if (extension == QLatin1String("txt")) {
            if (!WriteTextExportStep(*path))
                return;
        } else if (extension == QLatin1String("xls")) {
            if (!SpreadsheetExport(progressDialog, *path))
                return;
        }
    }
    StoreRecordingPatient();
}
