// The file steps of the main frame's Open Saved Data and Save Data commands.
#pragma once

#include "files/saved_recording.h"

#include <QByteArray>
#include <QString>

class CProgress;
struct EventNode;
class QWidget;

inline constexpr int IDS_CANNOT_OPEN_FILE = 156; // "can't open the file"
inline constexpr int IDS_EXCEL_FAILED = 154; // "Create Excel service failed !"
inline constexpr int IDS_PATIENT_ID_INVALID = 169; // "Patient ID invalidate"
inline constexpr int IDS_CANNOT_CREATE_FILE = 170; // "Can't create the file"

// Shown when a title's length field promises more text than the file holds.
inline constexpr const char* kUnexpectedEndOfFileText = "Unexpected end of file.";

// A patient's name as part of an offered file name: "/", "\" and control characters become "_".
QString FileNameText(const QString& name);

// Message 170; false, for the file steps that end their command with it.
bool ReportCannotCreateFile();

// The file step of Open Saved Data: a file that passes every check becomes the current recording
// (its samples, count, recording number and title); any other leaves the store as it was.
SavedRecordingFile::ReadResult ReadSavedRecordingStep(const QString& path);

// The "dat" step of Save Data. False when Save Data ends here: the file could not be written
// (message 170) or the first sample's id lies outside 1 to 128 (message 169, the file stays).
bool WriteSavedRecordingStep(const QString& path);

// The "txt" step of Save Data. False when the file could not be written (message 170).
bool WriteTextExportStep(const QString& path);

// The "xls" step of Save Data. False when the spreadsheet could not be made (message 154) or its
// workbook could not be written at path (message 170). progressDialog points to the progress
// pop-up while the export runs.
bool SpreadsheetExport(CProgress*& progressDialog, const QString& path);

// The recording number Save Data files a recording under: that of its first sample, or for an
// empty recording the current recording number (the header ID of the file it came from).
int SavedRecordingNumber();

// Open Saved Data up to the file: the operator picks a ".dat" file (dialog over parent) and it
// becomes the current recording. False, after the message a refused file gets, when the
// operator cancels or the file is refused; the store then stays as it was.
bool OpenSavedData(QWidget* parent);

// Save Data: the operator picks a name (dialog over parent) and the current recording goes to it
// in the format of its extension, then the patient record is stored (StoreRecordingPatient),
// also when the operator cancels; a failed file step ends the command before that.
void SaveData(QWidget* parent, CProgress*& progressDialog);

// Event Report after the analysis has run: the operator picks a ".txt" name (dialog over parent)
// and the report of these event lists goes to it.
void WriteEventReport(QWidget* parent, const EventNode* spo2Events, const EventNode* pulseEvents);

// The closing step of Save Data: the patient record of the current recording is stored under
// SavedRecordingNumber(), when that lies in 1 to 128, and its infoStored flag set only when the write
// succeeded; a failed write is reported.
void StoreRecordingPatient();
