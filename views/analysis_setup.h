// The "Analysis setup" dialog (template 149): the SpO2 and pulse-rate alarm thresholds and the
// depths of the two kinds of events. Each field is checked while it is edited and when it loses
// the focus, a refused value is replaced by the stored one, and OK stores all six settings.
#pragma once

#include "app/dialog_template.h"
#include "views/analysis.h"

#include <QDialog>
#include <array>

class CEditEx;

inline constexpr int IDD_ANALYSIS_SETUP = 149;

// The edits, in field order, and the up-down of each row.
inline constexpr int IDC_SATURATIONS_HIGH = 1016;
inline constexpr int IDC_SATURATIONS_LOW = 1017;
inline constexpr int IDC_PR_HIGH = 1018;
inline constexpr int IDC_PR_LOW = 1019;
inline constexpr int IDC_DESATURATIONS_EVENT = 1020;
inline constexpr int IDC_PULSE_EVENT = 1021;
inline constexpr int IDC_SATURATIONS_HIGH_SPIN = 1023;
inline constexpr int IDC_SATURATIONS_LOW_SPIN = 1024;
inline constexpr int IDC_PR_HIGH_SPIN = 1025;
inline constexpr int IDC_PR_LOW_SPIN = 1026;
inline constexpr int IDC_DESATURATIONS_EVENT_SPIN = 1027;
inline constexpr int IDC_PULSE_EVENT_SPIN = 1028;

inline constexpr int IDS_SPO2_RANGE = 59141; // "Please input a num between 40 and 100 !"
inline constexpr int IDS_PR_RANGE = 59142; // "Please input a num between 15 and 300 !"
inline constexpr int IDS_EVENT_RANGE = 59143; // "Please input a num between 1 and 20 !"
inline constexpr int IDS_SPO2_PAIR = 59147; // "Error ! The SpO2 high value must large than low value !"
inline constexpr int IDS_PR_PAIR = 59148; // "Error ! The PR high value must large than low value !"

inline constexpr int kAnalysisSetupFields = 6;

// The conversion of a dialog item's text to a signed integer: optional leading blanks, an
// optional minus sign and digits up to the end; 0 for anything else or a value beyond 32 bits.
int DialogItemInt(const QString& text);

class CAnalysisSetup : public QDialog {
    Q_OBJECT
public:
    explicit CAnalysisSetup(QWidget* parent = nullptr);
    ~CAnalysisSetup() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // OK, from its button or the Enter key.
    void accept() override;

    unsigned int m_nSaturationsHigh = 94;
    unsigned int m_nSaturationsLow = 88;
    unsigned int m_nPrHigh = 150;
    unsigned int m_nPrLow = 60;
    unsigned int m_nDesaturationsEvent = 4;
    unsigned int m_nPulseEvent = 6;

    std::array<CEditEx*, kAnalysisSetupFields> m_editSettings {}; // edits 1016 to 1021
    std::array<CUpDownCtrl*, kAnalysisSetupFields> m_spinSettings {}; // up-downs 1023 to 1028

protected:
    bool OnInitDialog();
    // Moves the six members to the edits (an edit is rewritten only when its text differs) or,
    // with save, the edits' unsigned decimals to the members.
    void DoDataExchange(bool save);
    bool UpdateData(bool save = true);

    void OnSpinSetting(int field, int delta);
    void OnKillFocusSetting(int field);
    void OnChangeSetting(int field);
    void OnOkClicked();
    void OnOK();

private:
    unsigned int& Member(int field);
    // Shows the field's range message and puts the field's stored value back.
    void RefuseField(int field);
    // A high threshold not above its low one: both return to their stored values.
    void RefusePair(int highField, int lowField, int messageId);

    bool m_bCreated = false;
};

// Runs the analysis setup dialog modally; true when the operator stored the settings with OK.
bool RunAnalysisSetup();
