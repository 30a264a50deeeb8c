#include "capture/set_clock.h"

#include "app/dialog_template.h"
#include "app/edit_ex.h"
#include "app/message_box.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/window_paint.h"
#include "capture/capture_dialog.h"
#include "capture/delete_data.h"
#include "capture/device_identity.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QTime>
#include <algorithm>

namespace {

constexpr int kHourLimit = 23;
constexpr int kMinuteSecondLimit = 59;
constexpr int kClockMaxResends = 5;
constexpr int kClockReplyWaitMs = 500;

void ShowString(int id)
{
    TandrelMessageBox(LoadStringRes(id));
}

bool AllDecimalDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Waits, then replaces the reply buffer with one read; returns how many bytes the read brought.
std::size_t AwaitClockReply(CCOM& com, std::array<std::uint8_t, protocol::kReplySize>& reply)
{
    WaitWhilePainting(kClockReplyWaitMs);
    const std::vector<std::uint8_t> read = ReadRecorderOnce(com);
    reply.fill(0);
    std::copy_n(read.begin(), std::min(read.size(), reply.size()), reply.begin());
    return read.size();
}

// Sends the command, resending it while a read brings fewer than 38 bytes, up to five times;
// true when the last read is the clock acknowledgement.
bool SendClockCommand(CCOM& com, const protocol::Command& command)
{
    std::array<std::uint8_t, protocol::kReplySize> reply {};
    if (!SendRecorderCommand(com, command))
        return false;
    std::size_t got = AwaitClockReply(com, reply);
    for (int resends = 0; got < protocol::kReplySize && resends < kClockMaxResends; ++resends) {
        reply.fill(0);
        if (!SendRecorderCommand(com, command))
            return false;
        got = AwaitClockReply(com, reply);
    }
    return protocol::IsAcknowledgement(reply, protocol::kClockAckWord);
}

} // namespace

std::array<std::uint8_t, 4> ClockBytesOf(const QString& year, const QString& month, const QString& day,
    const QString& hour, const QString& minute, const QString& second)
{
    const protocol::ClockFields fields { DecimalToInt32(year) % 2000, DecimalToInt32(month),
        DecimalToInt32(day), DecimalToInt32(hour), DecimalToInt32(minute), DecimalToInt32(second) };
    return protocol::PackedDateTimeBytes(protocol::PackDateTime(fields));
}

// --- CDateAndTimeDlg ----------------------------------------------------------------------------

CDateAndTimeDlg::CDateAndTimeDlg(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(
        this, IDD_SET_DATE_AND_TIME, [this](const DialogControl& control, QWidget* owner) -> QWidget* {
            switch (control.id) {
            case IDC_CLOCK_HOUR:
                return m_editHour = new CEditEx(owner);
            case IDC_CLOCK_MINUTE:
                return m_editMinute = new CEditEx(owner);
            case IDC_CLOCK_SECOND:
                return m_editSecond = new CEditEx(owner);
            default:
                return nullptr;
            }
        });
    m_dateCtrl = GetDlgItemAs<QDateEdit>(this, IDC_CLOCK_DATE);
    if (!m_bCreated || !m_editHour || !m_editMinute || !m_editSecond || !m_dateCtrl) {
        m_bCreated = false;
        return;
    }
    const auto watch = [this](CEditEx* edit, int limit) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, limit] { OnChangeTimeField(edit, limit); });
        connect(edit, &CEditEx::focusLost, this, [this, edit] { OnKillFocusTimeField(edit); });
    };
    watch(m_editHour, kHourLimit);
    watch(m_editMinute, kMinuteSecondLimit);
    watch(m_editSecond, kMinuteSecondLimit);
    if (auto* ok = GetDlgItemAs<QAbstractButton>(this, IDOK))
        connect(ok, &QAbstractButton::clicked, this, &CDateAndTimeDlg::OnOkClicked);
    if (auto* cancel = GetDlgItemAs<QAbstractButton>(this, IDCANCEL))
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

CDateAndTimeDlg::~CDateAndTimeDlg() = default;

int CDateAndTimeDlg::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDateAndTimeDlg::OnInitDialog()
{
    const QTime now = QTime::currentTime();
    m_strHour = QString::asprintf("%d", now.hour());
    m_strMinute = QString::asprintf("%d", now.minute());
    m_strSecond = QString::asprintf("%d", now.second());
    DoDataExchange(false);
    return true;
}

void CDateAndTimeDlg::DoDataExchange(bool save)
{
    if (save) {
        m_strHour = m_editHour->text();
        m_strMinute = m_editMinute->text();
        m_strSecond = m_editSecond->text();
    } else {
        m_editHour->setText(m_strHour);
        m_editMinute->setText(m_strMinute);
        m_editSecond->setText(m_strSecond);
    }
}

void CDateAndTimeDlg::ResetField(CEditEx* edit, int messageId)
{
    ShowString(messageId);
    edit->setText(QStringLiteral("0"));
}

void CDateAndTimeDlg::OnChangeTimeField(CEditEx* edit, int limit)
{
    const QString text = edit->text();
    if (!AllDecimalDigits(text))
        ResetField(edit, IDS_INPUT_A_NUMBER);
    else if (DecimalToInt32(text) > limit)
        ResetField(edit, IDS_ILLEGAL_VALUE);
}

void CDateAndTimeDlg::OnKillFocusTimeField(CEditEx* edit)
{
    if (edit->text().isEmpty())
        ResetField(edit, IDS_INPUT_A_NUMBER);
}

void CDateAndTimeDlg::accept()
{
    OnOkClicked();
}

void CDateAndTimeDlg::OnOkClicked()
{
    const QDate date = m_dateCtrl->date();
    const auto decimal = [&date](int value) { return QString::asprintf("%d", date.isValid() ? value : 0); };
    m_strYear = decimal(date.year());
    m_strMonth = decimal(date.month());
    m_strDay = decimal(date.day());
    DoDataExchange(true);
    QDialog::accept();
}

// --- The flow of the capture dialog -------------------------------------------------------------

void CDlgChooseType::OnSetDateAndTime()
{
    CDateAndTimeDlg dialog;
    if (dialog.DoModal() == IDOK) {
        const std::array<std::uint8_t, 4> b = ClockBytesOf(dialog.m_strYear, dialog.m_strMonth,
            dialog.m_strDay, dialog.m_strHour, dialog.m_strMinute, dialog.m_strSecond);
        FindDeviceForClock(b[0], b[1], b[2], b[3],
            [this](const QString& portName, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                std::uint8_t b3) { return SetDeviceClock(portName, b0, b1, b2, b3); });
    }
    OnStop();
}

int CDlgChooseType::SetDeviceClock(
    const QString& portName, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    if (g_bSerialLink.load() != 0) {
        if (!OpenPortAt(portName, g_dwDeviceBaud.load()))
            return 0;
        WriteSetting(QStringLiteral("DefaultCOM"), m_strPort);
    }
    if (!SendClockCommand(m_com, protocol::BuildSetDateCommand(b0, b1)))
        return 0;
    if (!SendClockCommand(m_com, protocol::BuildSetTimeCommand(b2, b3)))
        return 0;
    ShowString(IDS_SET_CLOCK_SUCCEED);
    return 1;
}
