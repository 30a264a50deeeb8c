// The "Modify Title" dialog (template 139): edits the report title that heads every page and
// is kept in a saved recording. The title is limited to 60 characters, the length a saved
// file can hold; the field is checked when it loses the focus and before OK ends the dialog.
#pragma once

#include <QDialog>
#include <QString>

class CEditEx;

inline constexpr int IDD_MODIFY_TITLE = 139;
inline constexpr int IDC_TITLE = 1016;
inline constexpr int IDS_TITLE_TOO_LONG = 165; // "Field must be 60 or less characters in length!"
inline constexpr int kMaxTitleLength = 60; // UTF-16 units

class CModifyTitle : public QDialog {
    Q_OBJECT
public:
    explicit CModifyTitle(QWidget* parent = nullptr);
    ~CModifyTitle() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // OK, from its button or the Enter key.
    void accept() override;

    QString m_strTitle;
    CEditEx* m_editTitle = nullptr;

protected:
    void DoDataExchange(bool save);
    bool UpdateData(bool save = true);

    void OnKillFocusTitle();
    void OnOK();

private:
    // Shows text 165 and cuts the field to the limit when it is too long; reports whether it was.
    bool CutTooLongTitle();

    bool m_bCreated = false;
    bool m_bChecking = false; // text 165 is on the screen
};

// What the frame's "Patient Title" command runs: the dialog with the report title, OK storing it
// into g_strReportTitle, and the view window redrawn in every case.
void RunModifyTitle();
