// The "Set Step" dialog (template 224) of both views: the roll step, from 1 up, that Page Up,
// Page Down and a wheel notch move by. The spin arrows keep the step between 1 and m_nMaxStep;
// a typed step may exceed it, which the caller checks (RunRollStepDialog).
#pragma once

#include "app/dialog_template.h"

#include <QDialog>

class CEditEx;
class QToolButton;

inline constexpr int IDD_SET_ROLL_STEP = 224;
inline constexpr int IDC_ROLL_STEP = 1016;
inline constexpr int IDC_ROLL_STEP_SPIN = 1057;
inline constexpr int IDS_ROLL_STEP_RANGE = 59144; // "Please input a num which is between 1 and"

// The spin arrows of the step (1057): an up-down control with arrow-key support, so that the
// Up and Down keys act as its arrows while it has the focus (Tab reaches it; a click leaves
// the focus where it is).
class CRollStepSpin : public CUpDownCtrl {
    Q_OBJECT
public:
    explicit CRollStepSpin(QWidget* parent = nullptr);

    QToolButton* UpArrow() const;
    QToolButton* DownArrow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CSetRollStep : public QDialog {
    Q_OBJECT
public:
    explicit CSetRollStep(QWidget* parent = nullptr);
    ~CSetRollStep() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // OK, from its button or the Enter key.
    void accept() override;

    unsigned int m_nMaxStep = 0; // highest step the arrows reach: the caller's page count
    unsigned int m_nStep = 1; // the step, shown as an unsigned decimal
    CEditEx* m_editStep = nullptr;
    CRollStepSpin* m_spinStep = nullptr;

protected:
    bool OnInitDialog();
    // Moves the step between the member and the edit; save reads the edit (a text without
    // digits leaves the member as it was).
    void DoDataExchange(bool save);
    bool UpdateData(bool save = true);

    void OnSpinStep(int delta);
    void OnChangeStep();
    void OnKillFocusStep();
    void OnOK();

private:
    bool m_bCreated = false;
};

// What both views' "Roll Step" command does: runs the dialog with the page count as the
// arrows' bound and the current step, and returns the step the view keeps. A step typed above
// the page count is refused with text 59144 and the page count; Cancel keeps the old step.
int RunRollStepDialog(int pageCount, int rollStep);
