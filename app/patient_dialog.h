// The "Edit patient information" dialog (template 132): edits the patient record of the current
// recording. Every text and number is checked when its field loses the focus: a too-long text is
// cut to its limit, an out-of-range number becomes 0, each after a message. "Save Info" stores the
// record in the registry under the shown ID; "Delete Info" empties the stored record at once.
// Heights and weights are shown and entered in the system of the setting "UnitSetup".
#pragma once

#include <QDialog>
#include <QString>

class CEditEx;
class QComboBox;
class QKeyEvent;
class QLineEdit;

inline constexpr int IDD_PATIENT_INFO = 132;
inline constexpr int IDC_PATIENT_ID = 1005;
inline constexpr int IDC_PATIENT_NAME = 1006;
inline constexpr int IDC_PATIENT_GENDER = 1007;
inline constexpr int IDC_PATIENT_AGE = 1008;
inline constexpr int IDC_PATIENT_NOTE1 = 1009;
inline constexpr int IDC_PATIENT_NOTE2 = 1010;
inline constexpr int IDC_PATIENT_COMMENTS = 1011;
inline constexpr int IDC_PATIENT_HEIGHT = 1012;
inline constexpr int IDC_PATIENT_WEIGHT = 1013;
inline constexpr int IDC_PATIENT_PHYSICIAN = 1014;
inline constexpr int IDC_HEIGHT_UNIT = 1041;
inline constexpr int IDC_WEIGHT_UNIT = 1042;
inline constexpr int IDC_DELETE_INFO = 3;

// Texts of the dialog (string table ids).
inline constexpr int IDS_HEIGHT_RANGE_IMPERIAL = 115; // "scope : 0 - 157,Please ReInput"
inline constexpr int IDS_CONFIRM_DELETE_INFO = 157; // "Are you sure to delete the patient info?"
inline constexpr int IDS_DELETE_ID_INVALID = 158; // "Patient ID invalidate"
inline constexpr int IDS_TEXT_MAX_80 = 159; // "Field must be 80 or less characters in length!"
inline constexpr int IDS_TEXT_MAX_40 = 160;
inline constexpr int IDS_TEXT_MAX_30 = 161;
inline constexpr int IDS_WEIGHT_RANGE_METRIC = 162; // "scope : 0 - 1000,Please ReInput"
inline constexpr int IDS_AGE_RANGE = 163; // "scope : 0 - 200,Please ReInput"
inline constexpr int IDS_SAVE_ID_INVALID = 169; // "Patient ID invalidate"
inline constexpr int IDS_FEMALE = 185;
inline constexpr int IDS_MALE = 186;
inline constexpr int IDS_HEIGHT_RANGE_METRIC = 210; // "scope : 0 - 400,Please ReInput"
inline constexpr int IDS_WEIGHT_RANGE_IMPERIAL = 219; // "scope : 0 - 2203,Please ReInput"
// Prompts of a number field that holds no number when the dialog's data are read.
inline constexpr int IDS_PARSE_INT = 61714; // "Enter an integer."
inline constexpr int IDS_PARSE_UINT = 61715; // "Enter a positive integer."

class CPatientInfo : public QDialog {
    Q_OBJECT
public:
    explicit CPatientInfo(QWidget* parent = nullptr);
    ~CPatientInfo() override;

    // The check of one field when it loses the focus.
    struct TextRule;
    struct NumberRule;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // "Save Info", from its button or the Enter key.
    void accept() override;

    int m_nGender = 0; // index of the selected item: 0 male, 1 female, -1 none
    QString m_strId;
    unsigned int m_nAge = 0;
    QString m_strComments;
    int m_nHeight = 0; // in the shown unit system
    QString m_strName;
    QString m_strNote1;
    QString m_strNote2;
    QString m_strPhysician;
    int m_nWeight = 0; // in the shown unit system

    QComboBox* m_comboGender = nullptr;
    QLineEdit* m_editId = nullptr;
    CEditEx* m_editAge = nullptr;
    CEditEx* m_editHeight = nullptr;
    CEditEx* m_editWeight = nullptr;
    CEditEx* m_editName = nullptr;
    CEditEx* m_editNote1 = nullptr;
    CEditEx* m_editNote2 = nullptr;
    CEditEx* m_editPhysician = nullptr;
    CEditEx* m_editComments = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key-down of Return anywhere in the dialog: Save Info first, then what the key does there.
    bool PreTranslateMessage(QWidget* receiver, const QKeyEvent* key);
    bool OnInitDialog();
    // Moves the members to the controls, or reads them back; a number field that holds no number
    // stops the reading there with its prompt and gets the focus (false).
    bool DoDataExchange(bool save);
    bool UpdateData(bool save = true);

    void OnOK();
    void OnDeleteInfo();

    void OnKillFocusAge();
    void OnKillFocusName();
    void OnKillFocusHeight();
    void OnKillFocusWeight();
    void OnKillFocusPhysician();
    void OnKillFocusNote1();
    void OnKillFocusNote2();
    void OnKillFocusComments();

private:
    // Cuts a text longer than its limit after its message; reports whether it did.
    bool CheckTextField(const TextRule& rule);
    // Resets a number that is too long, below 0 or above its range to "0" after its message; an
    // empty field becomes "0" without one. Reports whether the field held an out-of-range number.
    bool CheckNumberField(const NumberRule& rule, bool emptyIsZero = true);
    void ResetNumberField(CEditEx* edit, int textId);
    void ZeroNumberMember(const CEditEx* edit);
    // The check of the field that has the focus, as when it loses the focus; an empty number
    // field is left for the data exchange to report. Reports whether the field had to be changed.
    bool CheckFocusedField();
    void ShowFieldMessage(int textId);
    void FillGenderList();

    bool m_bCreated = false;
    bool m_bChecking = false; // a field message is on the screen
};

// What the frame's "Patient Info" command runs: the dialog filled from g_CurPatient; Save Info
// rebuilds g_CurPatient from it, stores it under its ID and, once stored, marks the ID's infoStored;
// the view window is redrawn in every case.
void RunPatientInfo();
