// Progress displays whose owners set range, step and position: the progress bar control with
// the arithmetic of the system's progress bar, the capture dialog's bar class and the bare
// progress pop-up of the spreadsheet export.
#pragma once

#include <QDialog>
#include <QProgressBar>

// A progress bar with a range (default 0 to 100), a step (default 10) and a position that
// always lies inside the range. Setting a position or an offset clamps it to the range; a step
// past either end starts over at the other end. Every setter returns the previous value.
class CProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CProgressCtrl(QWidget* parent = nullptr);

    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const { return m_nPos; }
    int OffsetPos(int delta);
    int SetStep(int step);
    int GetStep() const { return m_nStepSize; }
    int StepIt();

private:
    int Clamp(long long pos) const;
    int Move(int pos);

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStepSize = 10;
};

// The capture dialog's progress bar (control 1004): the plain control under its own name.
class CMyProgressCtrl : public CProgressCtrl {
    Q_OBJECT
public:
    explicit CMyProgressCtrl(QWidget* parent = nullptr)
        : CProgressCtrl(parent)
    {
    }
};

// Lets the window system draw the shown windows while the user-interface thread is busy with long
// work: exposures and paints are handled; user input, device notifications and close requests wait
// until the work is done.
void PaintWindowsWhileBusy();

inline constexpr int IDD_PROGRESS = 216;
inline constexpr int IDC_PROGRESS = 1053;

// Dialog 216: a modeless pop-up without title bar or border holding the bar 1053. Its buttons OK
// and Cancel exist but are never shown, and the dialog handles no message of its own. The
// constructor creates the window hidden from the template of the resource handle in force; the
// owner centres it, sets the bar's range, step and position through m_progress, shows it and
// deletes the object when it is done. m_progress is never null, even without a template.
class CProgress : public QDialog {
    Q_OBJECT
public:
    explicit CProgress(QWidget* parent = nullptr);
    ~CProgress() override;

    // Shows the window and has it drawn on the screen before the caller's work begins (the window
    // system's exposure is awaited for up to a second).
    void ShowDrawn();

    // Whether the window was built from dialog template 216.
    bool IsCreated() const { return m_bCreated; }

    // Centres the window on its parent, or on the screen without one.
    void CenterWindow();

    CProgressCtrl* m_progress = nullptr;

protected:
    bool OnInitDialog();

private:
    bool m_bCreated = false;
};
