#include "app/patient_store_report.h"

#include "app/message_box.h"
#include "app/patient_store.h"

void ReportPatientStoreFailure(const char* text, QWidget* parent)
{
    TandrelMessageBox(PatientStoreFailureText(text), QMessageBox::Ok, QMessageBox::Warning, parent);
}
