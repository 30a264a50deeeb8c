#include "files/spreadsheet_export.h"

#include "app/message_box.h"
#include "app/progress.h"
#include "app/resource_library.h"
#include "app/units.h"
#include "files/recording_files.h"
#include "platform/spreadsheet_automation.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Text ids of the patient cells.
constexpr int IDS_HEADER_NAME = 177; // "Name :"
constexpr int IDS_HEADER_WEIGHT = 181; // "Weight : ", the last of the five labels 177 to 181
constexpr int IDS_FEMALE = 185;
constexpr int IDS_MALE = 186;

const char* const kHeadings[] = { "Num", "Date", "Time", "SpO2", "PR" };

// Shares of the progress bar: the sheet's cells, the intermediate workbook, the conversion (the rest).
constexpr double kCellsShare = 0.10;
constexpr double kWritingShare = 0.15;
// What a conversion usually takes: the converter's start, then a time per sample.
constexpr double kConverterStartMs = 3000.0;
constexpr double kConversionMsPerSample = 0.05;
constexpr qint64 kPaintIntervalMs = 40;

// The progress pop-up of one export: drawn at once, deleted (and the holder's pointer cleared) on
// every way out. Its bar stands for the whole export, so that it moves as long as the export runs:
// the samples put into the sheet fill the first part, the rows of the intermediate workbook the
// next; the converter tells nothing of its progress, so during the conversion the bar approaches
// its end at the pace such a conversion usually takes, reaching it only when the converter is done.
// The windows are drawn again every few tens of milliseconds; user input waits.
class ExportProgress {
public:
    ExportProgress(CProgress*& dialogPointer, int count)
        : m_pProgressDlg(dialogPointer)
        , m_nCount(count)
    {
        m_pProgressDlg = new CProgress();
        CProgress& dialog = *m_pProgressDlg;
        dialog.CenterWindow();
        dialog.m_progress->SetRange32(0, g_nSampleCount);
        dialog.m_progress->SetStep(1);
        dialog.m_progress->SetPos(0);
        dialog.ShowDrawn();
        m_sincePaint.start();
    }
    ~ExportProgress()
    {
        delete m_pProgressDlg;
        m_pProgressDlg = nullptr;
    }
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // One more sample is in the sheet.
    void Step()
    {
        ++m_nSamplesPut;
        MoveTo(kCellsShare * Ratio(m_nSamplesPut, m_nCount));
    }

    void Saving(const platform::SaveProgress& progress)
    {
        if (progress.stage == platform::SaveProgress::Stage::Writing) {
            MoveTo(kCellsShare + kWritingShare * Ratio(progress.rowsWritten, progress.rowCount));
            return;
        }
        const double usual = kConverterStartMs + kConversionMsPerSample * m_nCount;
        const double converted = 1.0 - std::exp(-static_cast<double>(progress.converting.count()) / usual);
        MoveTo(kCellsShare + kWritingShare + (1.0 - kCellsShare - kWritingShare) * converted);
    }

private:
    static double Ratio(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 1.0; }

    void MoveTo(double share)
    {
        CProgressCtrl& bar = *m_pProgressDlg->m_progress;
        const int upper = std::max(g_nSampleCount, 0);
        const int position = static_cast<int>(std::clamp(std::llround(share * upper), 0LL, 1LL * upper));
        if (position > bar.GetPos())
            bar.SetPos(position);
        if (m_sincePaint.elapsed() >= kPaintIntervalMs) {
            PaintWindowsWhileBusy();
            m_sincePaint.restart();
        }
    }

    CProgress*& m_pProgressDlg;
    int m_nCount;
    int m_nSamplesPut = 0;
    QElapsedTimer m_sincePaint;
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
    const int count = std::clamp(g_nSampleCount, 0, kMaxSamples);
    ExportProgress progress(progressDialog, count);
    const std::unique_ptr<platform::SpreadsheetApplication> application
        = platform::SpreadsheetApplication::Create();
    if (!application)
        return ReportSpreadsheetFailed();
    application->SetVisible(false);
    application->SetUserControl(true);
    platform::SpreadsheetSheet* sheet = application->Workbooks().Add().Sheets().Item(1);
    if (!sheet)
        return ReportSpreadsheetFailed();
    sheet->SetSaveProgressHandler(
        [&progress](const platform::SaveProgress& saving) { progress.Saving(saving); });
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
