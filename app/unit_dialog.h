// The "Unit setup" dialog (template 151) and what the Unit Setup command does with it: the unit
// system shown and entered, the setting "UnitSetup" (0 imperial: in and lb; 1 metric: cm and kg).
#pragma once

#include <QDialog>

inline constexpr int IDD_UNIT_SETUP = 151;
inline constexpr int IDC_UNIT_IMPERIAL = 1039; // "The Britain System", index 0
inline constexpr int IDC_UNIT_METRIC = 1040; // "The Metric System", index 1

class CDlgUnitSetup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUnitSetup(QWidget* parent = nullptr);
    ~CDlgUnitSetup() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // OK, from its button or the Enter key.
    void accept() override;

    int m_nUnit = 0; // index of the checked radio button, -1 for none

protected:
    bool OnInitDialog();
    void DoDataExchange(bool save);
    bool UpdateData(bool save = true);
    void OnOkClicked();

private:
    bool m_bCreated = false;
};

// The Unit Setup command: runs the dialog and redraws the view window when "UnitSetup" differs
// from the value the command saw last (read from the settings at its first run).
void RunUnitSetup();
