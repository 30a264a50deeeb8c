// The "Open other ID data" dialog (template 134): lists every recording ID of the last download
// that received samples and makes the chosen one the current recording, with the patient record
// stored for it (in this run or an earlier one), in a new view.
#pragma once

#include <QDialog>

class QListWidget;

inline constexpr int IDD_OPEN_OTHER_ID = 134;
inline constexpr int IDC_ID_LIST = 1013;
inline constexpr int IDS_SELECT_PATIENT_ID = 164; // "Please select patient ID"

class COtherIDSelect : public QDialog {
    Q_OBJECT
public:
    explicit COtherIDSelect(QWidget* parent = nullptr);
    ~COtherIDSelect() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // Done, from its button or the Enter key.
    void accept() override;

    QListWidget* m_listIds = nullptr;

protected:
    bool OnInitDialog();
    void OnOK();
    void OnDblClkList() { }

private:
    // Opens the new document of the chosen recording: the table again while the table is shown,
    // the trend view in every other mode.
    static void OpenChosenRecording();

    bool m_bCreated = false;
};
