#include "files/spreadsheet_export.h"

#include "app/message_box.h"
#include "app/progress.h"
#include "app/resource_library.h"
#include "app/units.h"
#include "files/recording_files.h"
#include "platform/spreadsheet_automation.h"

#include <algorithm>
#include <memory>

namespace {

// Text ids of the patient cells.
constexpr int IDS_HEADER_NAME = 177; // "Name :"
constexpr int IDS_HEADER_WEIGHT = 181; // "Weight : ", the last of the five labels 177 to 181
constexpr int IDS_FEMALE = 185;
constexpr int IDS_MALE = 186;

const char* const kHeadings[] = { "Num", "Date", "Time", "SpO2", "PR" };

// The progress pop-up of one export: shown at once, deleted (and the holder's pointer cleared) on
// every way out.
class ExportProgress {
public:
    explicit ExportProgress(CProgress*& dialogPointer)
        : m_pProgressDlg(dialogPointer)
    {
        m_pProgressDlg = new CProgress();
        CProgress& dialog = *m_pProgressDlg;
        dialog.CenterWindow();
        dialog.m_progress->SetRange32(0, g_nSampleCount);
        dialog.m_progress->SetStep(1);
        dialog.m_progress->SetPos(0);
        dialog.show();
    }
    ~ExportProgress()
    {
        delete m_pProgressDlg;
        m_pProgressDlg = nullptr;
    }
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    void Step() { m_pProgressDlg->m_progress->StepIt(); }

private:
    CProgress*& m_pProgressDlg;
};

bool ReportSpreadsheetFailed()
{
    TandrelMessageBox(LoadStringRes(IDS_EXCEL_FAILED));
    return false;
}

} // namespace

QString SheetDateText(const SampleRecord& sample)
{
    return QString::asprintf("%02d/%02d/%d", sample.month, sample.day, sample.year);
}

QString SheetTimeText(const SampleRecord& sample)
{
    return QString::asprintf("%d:%d:%d", sample.hour, sample.minute, sample.second);
}

void PutPatientCells(platform::SpreadsheetRange& cells, const PatientRecord& patient)
{
    cells.SetItem(1, 1, QStringLiteral("PatId"));
    for (int label = IDS_HEADER_NAME; label <= IDS_HEADER_WEIGHT; ++label)
        cells.SetItem(1, 2 + label - IDS_HEADER_NAME, LoadStringRes(label));
    const int shownSystem = ShownUnitSystem();
    cells.SetItem(2, 1, QString::asprintf("%d", patient.id));
    cells.SetItem(2, 2, FieldText(patient.name));
    cells.SetItem(2, 3, LoadStringRes(patient.gender == 0 ? IDS_MALE : IDS_FEMALE));
    cells.SetItem(2, 4, QString::asprintf("%d", patient.age));
    cells.SetItem(2, 5, HeightText(patient.height, patient.unitSystem, shownSystem));
    cells.SetItem(2, 6, WeightText(patient.weight, patient.unitSystem, shownSystem));
}

void PutHeadingCells(platform::SpreadsheetRange& cells, int count)
{
    for (int block = 0; block <= count / kSheetRowsPerBlock; ++block) {
        for (int k = 0; k < 5; ++k)
            cells.SetItem(
                kSheetHeadingRow, kSheetBlockColumns * block + 1 + k, QString::fromLatin1(kHeadings[k]));
    }
}

void PutSampleCells(platform::SpreadsheetRange& cells, const SampleRecord& sample, int index)
{
    const int row = kSheetFirstSampleRow + index % kSheetRowsPerBlock;
    const int column = kSheetBlockColumns * (index / kSheetRowsPerBlock) + 1;
    cells.SetItem(row, column, QString::asprintf("%d", index + 1));
    cells.SetItem(row, column + 1, SheetDateText(sample));
    cells.SetItem(row, column + 2, SheetTimeText(sample));
    cells.SetItem(row, column + 3, QString::asprintf("%d", sample.spo2));
    cells.SetItem(row, column + 4, QString::asprintf("%d", sample.pulseRate));
}

void PutRecordingCells(platform::SpreadsheetRange& cells, const PatientRecord& patient,
    const SampleRecord* samples, int count, const std::function<void()>& stepped)
{
    PutPatientCells(cells, patient);
    cells.SetColumnWidth(kSheetColumnWidth);
    PutHeadingCells(cells, count);
    for (int i = 0; i < count; ++i) {
        PutSampleCells(cells, samples[i], i);
        if (stepped)
            stepped();
    }
}

bool SpreadsheetExport(CProgress*& progressDialog, const QString& path)
{
    ExportProgress progress(progressDialog);
    const std::unique_ptr<platform::SpreadsheetApplication> application
        = platform::SpreadsheetApplication::Create();
    if (!application)
        return ReportSpreadsheetFailed();
    application->SetVisible(false);
    application->SetUserControl(true);
    platform::SpreadsheetSheet* sheet = application->Workbooks().Add().Sheets().Item(1);
    if (!sheet)
        return ReportSpreadsheetFailed();
    const int count = std::clamp(g_nSampleCount, 0, kMaxSamples);
    PutRecordingCells(sheet->Cells(), g_CurPatient, g_Samples, count, [&progress] { progress.Step(); });
    // A workbook that could not be made or written leaves the chosen file as it was.
    const platform::SaveAsResult saved = sheet->SaveAs(path);
    if (saved == platform::SaveAsResult::NotWritten)
        return ReportCannotCreateFile();
    if (saved != platform::SaveAsResult::Saved)
        return ReportSpreadsheetFailed();
    application->Quit();
    return true;
}
