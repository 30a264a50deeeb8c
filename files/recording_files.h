// The file steps of the main frame's Open Saved Data and Save Data commands.
#pragma once

#include <QByteArray>
#include <QString>

class CMainFrame;

inline constexpr int IDS_CANNOT_OPEN_FILE = 156; // "can't open the file"
inline constexpr int IDS_EXCEL_FAILED = 154; // "Create Excel service failed !"
inline constexpr int IDS_PATIENT_ID_INVALID = 169; // "Patient ID invalidate"
inline constexpr int IDS_CANNOT_CREATE_FILE = 170; // "Can't create the file"

// Shown when a title's length field promises more text than the file holds.
inline constexpr const char* kUnexpectedEndOfFileText = "Unexpected end of file.";

// Replaces the file at path with bytes in one step: they go to a temporary file in the same folder,
// which is renamed into place once all of it is written. False (and path untouched) on any failure.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes);

// The "dat" step of Save Data. False when Save Data ends here: the file could not be written
// (message 170) or the first sample's id lies outside 1 to 128 (message 169, the file stays).
bool WriteSavedRecordingStep(const QString& path);

// The "txt" step of Save Data. False when the file could not be written (message 170).
bool WriteTextExportStep(const QString& path);

// The "xls" step of Save Data. False when the spreadsheet could not be made (message 154).
bool SpreadsheetExport(CMainFrame& frame, const QString& path);

// The closing step of Save Data: the patient record of the current recording is stored under the
// recording number of the first sample, when that lies in 1 to 128, and its infoStored flag set.
void StoreRecordingPatient();
