// The "xls" step of Save Data: the patient header and every sample of the current recording go to
// the first sheet of a new workbook of the spreadsheet application, one text cell at a time, and
// the workbook is saved under the chosen path.
#pragma once

#include "app/records.h"

#include <QString>
#include <functional>

namespace platform {
class SpreadsheetRange;
}

inline constexpr int kSheetRowsPerBlock = 65532; // sample rows 5 to 65,536 of one column block
inline constexpr int kSheetBlockColumns = 6; // five columns of values and one empty column
inline constexpr int kSheetFirstSampleRow = 5;
inline constexpr int kSheetHeadingRow = 4;
inline constexpr int kSheetColumnWidth = 10;

// "07/21/10" and "8:5:3": month, day and stored year; hour, minute and second without leading zeros.
QString SheetDateText(const SampleRecord& sample);
QString SheetTimeText(const SampleRecord& sample);

// Rows 1 and 2: the labels and the patient's values, height and weight in the shown units.
void PutPatientCells(platform::SpreadsheetRange& cells, const PatientRecord& patient);

// Row 4: one group of headings for each column block that count samples reach, one more when count
// fills its last block exactly.
void PutHeadingCells(platform::SpreadsheetRange& cells, int count);

// The five cells of the 0-based sample index, in its block and row.
void PutSampleCells(platform::SpreadsheetRange& cells, const SampleRecord& sample, int index);

// Every cell of the sheet in the export's order, with stepped called once after each sample.
void PutRecordingCells(platform::SpreadsheetRange& cells, const PatientRecord& patient,
    const SampleRecord* samples, int count, const std::function<void()>& stepped);
