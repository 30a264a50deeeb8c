// The message of a patient record that could not be written or deleted.
#pragma once

class QWidget;

// Shows text (kPatientNotStoredText or kPatientNotDeletedText of app/patient_store.h) with the
// store's file and the reason of the write that failed just now.
void ReportPatientStoreFailure(const char* text, QWidget* parent = nullptr);
