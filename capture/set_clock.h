// Set Date And Time: the dialog that takes the date and the time of day for the recorder's clock
// (template 212). The flow that packs them and sends them is a member of the capture dialog.
#pragma once

#include "capture/protocol.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class CEditEx;
class QDateEdit;

inline constexpr int IDD_SET_DATE_AND_TIME = 212;
inline constexpr int IDC_CLOCK_HOUR = 1048;
inline constexpr int IDC_CLOCK_MINUTE = 1049;
inline constexpr int IDC_CLOCK_SECOND = 1050;
inline constexpr int IDC_CLOCK_DATE = 1051;

inline constexpr int IDS_SET_CLOCK_SUCCEED = 116; // "Set Date and Time Succeed !"
inline constexpr int IDS_ILLEGAL_VALUE = 117; // "Please input a legal value !"
inline constexpr int IDS_INPUT_A_NUMBER = 214; // "Please input a Num !"

// The dialog's six texts as decimal numbers (the year modulo 2000), packed into the clock value
// and split into its four bytes, lowest first.
std::array<std::uint8_t, 4> ClockBytesOf(const QString& year, const QString& month, const QString& day,
    const QString& hour, const QString& minute, const QString& second);

class CDateAndTimeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDateAndTimeDlg(QWidget* parent = nullptr);
    ~CDateAndTimeDlg() override;

    // Initialises and runs the dialog: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // OK, from its button or the Enter key.
    void accept() override;

    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strHour;
    QString m_strMinute;
    QString m_strSecond;
    CEditEx* m_editHour = nullptr;
    CEditEx* m_editMinute = nullptr;
    CEditEx* m_editSecond = nullptr;
    QDateEdit* m_dateCtrl = nullptr;

    // The checks of a time field while it changes and when it loses the focus; limit is the
    // field's highest value.
    void OnChangeTimeField(CEditEx* edit, int limit);
    void OnKillFocusTimeField(CEditEx* edit);
    void OnOkClicked();

protected:
    bool OnInitDialog();
    void DoDataExchange(bool save);

private:
    // Shows the message and sets the field to "0".
    void ResetField(CEditEx* edit, int messageId);

    bool m_bCreated = false;
};
