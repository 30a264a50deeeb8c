// Patient records: one REG_BINARY value of 544 bytes per recording number under the key
// "SOFTWARE\tandrel\patientinfo" of the current user, named by the index ID - 1 in decimal.
// The key is opened, never created.
#pragma once

#include "app/records.h"

#include <QString>

// Reads the value of index into record: 1 read, 0 failed (record untouched). A stored value shorter
// than a record fills its own length and zeros the rest; a longer one fails.
int ReadPatientRecord(int index, PatientRecord& record);

// Stores the record's 544 bytes under index: 1 written, 0 failed.
int WritePatientRecord(int index, const PatientRecord& record);

// Makes g_CurPatient the record stored under index (one stored without an id gets index + 1) or,
// when none can be read, the empty record carrying the ID index + 1: never what it held before.
// Returns whether a stored record was read.
bool TakeStoredPatientRecord(int index);

// What a failed write of a patient record says: %1 is the store's file, %2 the reason.
inline constexpr const char* kPatientNotStoredText = "The patient information could not be stored in %1: %2.";
inline constexpr const char* kPatientNotDeletedText
    = "The patient information could not be deleted from %1: %2.";

// text (one of the two above) with the store's file and the reason of the write that failed just
// now; ReportPatientStoreFailure (app/patient_store_report.h) shows it.
QString PatientStoreFailureText(const char* text);
