#include "capture/delete_data.h"

#include "app/dialog_template.h"
#include "app/message_box.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/window_paint.h"
#include "capture/capture_dialog.h"
#include "capture/device_identity.h"
#include "wistolink/wistolink.h"

#include <QByteArray>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int kAckReads = 11;
constexpr int kAckReadGapMs = 1000;
// The library's wait bound of a reply read, in its 10 ms units.
constexpr int kReplyReadWaitUnits = 3;

const QString kAllText = QStringLiteral("All");

void ShowString(int id)
{
    TandrelMessageBox(LoadStringRes(id));
}

bool OnSerialLink()
{
    return g_bSerialLink.load() != 0;
}

} // namespace

bool SendRecorderCommand(CCOM& com, const protocol::Command& command)
{
    if (OnSerialLink()) {
        const QByteArray bytes(reinterpret_cast<const char*>(command.data()), protocol::kCommandSize);
        if (!com.Write(bytes)) {
            ShowString(IDS_WRITE_COM_FAILED);
            return false;
        }
        return true;
    }
    if (WSABT_IsConnected() == 0) {
        ShowString(IDS_NOT_CONNECTED);
        return false;
    }
    if (WSABT_SendData(command.data(), protocol::kCommandSize) == 0) {
        ShowString(IDS_WRITE_COM_FAILED);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> ReadRecorderOnce(CCOM& com)
{
    if (OnSerialLink()) {
        QByteArray read;
        com.Read(read);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.constData());
        return { bytes, bytes + read.size() };
    }
    std::array<std::uint8_t, protocol::kReplySize> read {};
    const int got = WSABT_RecvData(read.data(), static_cast<int>(read.size()), kReplyReadWaitUnits);
    const auto count = static_cast<std::ptrdiff_t>(std::clamp(got, 0, static_cast<int>(read.size())));
    return { read.begin(), read.begin() + count };
}

// --- CDelDataDlg --------------------------------------------------------------------------------

CDelDataDlg::CDelDataDlg(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(this, IDD_DELETE_DATA);
    m_comboType = GetDlgItemAs<QComboBox>(this, IDC_DELETE_TYPE);
    m_comboId = GetDlgItemAs<QComboBox>(this, IDC_DELETE_ID);
    if (!m_bCreated || !m_comboType || !m_comboId) {
        m_bCreated = false;
        return;
    }
    KeepFieldToItems(m_comboId);
    KeepFieldToItems(m_comboType);
    connect(m_comboId, &QComboBox::activated, this, &CDelDataDlg::OnSelChangeId);
    connect(m_comboType, &QComboBox::activated, this, &CDelDataDlg::OnSelChangeType);
    ConnectStandardButtons(this);
    // A click on OK leaves the focus in a field, so that OK sees what the field showed when it
    // was clicked; Tab still reaches the button.
    if (QWidget* ok = GetDlgItem(this, IDOK))
        ok->setFocusPolicy(Qt::TabFocus);
}

void CDelDataDlg::KeepFieldToItems(QComboBox* combo)
{
    // Typed text never becomes an item, and nothing is completed behind the operator's back.
    combo->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit* field = combo->lineEdit();
    if (!field)
        return;
    combo->setCompleter(nullptr);
    combo->installEventFilter(this); // the combo box holds the focus for its field
    connect(field, &QLineEdit::textEdited, this, [this, combo] { ChooseTypedItem(combo); });
}

void CDelDataDlg::ChooseTypedItem(QComboBox* combo)
{
    const QString typed = combo->lineEdit()->text();
    for (int index = 0; index < combo->count(); ++index) {
        if (combo->itemText(index) != typed)
            continue;
        if (index != combo->currentIndex()) {
            combo->setCurrentIndex(index);
            if (combo == m_comboId)
                OnSelChangeId(index);
            else
                OnSelChangeType(index);
        }
        return;
    }
}

bool CDelDataDlg::ShowChosenItem(QComboBox* combo)
{
    QLineEdit* field = combo->lineEdit();
    const QString chosen = combo->itemText(combo->currentIndex());
    if (!field || field->text() == chosen)
        return false;
    field->setText(chosen);
    return true;
}

bool CDelDataDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (QComboBox* combo : { m_comboId, m_comboType }) {
            if (watched == combo)
                ShowChosenItem(combo);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDelDataDlg::accept()
{
    const bool idTyped = ShowChosenItem(m_comboId);
    const bool typeTyped = ShowChosenItem(m_comboType);
    if (idTyped || typeTyped)
        return;
    m_strId = m_comboId->itemText(m_comboId->currentIndex());
    m_nType = m_comboType->currentIndex();
    QDialog::accept();
}

CDelDataDlg::~CDelDataDlg() = default;

int CDelDataDlg::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDelDataDlg::OnInitDialog()
{
    m_comboId->clear();
    m_comboId->addItem(kAllText);
    for (int id = 1; id <= kIdCount; ++id) {
        if (g_nIdSampleCount[static_cast<std::size_t>(id - 1)] > 0)
            m_comboId->addItem(QString::asprintf("%d", id));
    }
    m_comboId->setCurrentIndex(0);
    m_strId = m_comboId->itemText(0);

    m_comboType->clear();
    m_comboType->addItem(kAllText);
    m_comboType->addItem(QStringLiteral("SpO2&Pr"));
    m_comboType->setCurrentIndex(0);
    m_nType = protocol::kDeleteAllData;

    if (!protocol::CurrentDeviceEffects().deleteIdListEnabled)
        m_comboId->setEnabled(false);
    return true;
}

void CDelDataDlg::OnSelChangeId(int index)
{
    if (index > 0) {
        m_comboId->setCurrentIndex(index);
        m_strId = m_comboId->itemText(index);
        return;
    }
    m_strId = kAllText;
    if (m_comboType->currentIndex() != 0)
        m_comboType->setCurrentIndex(0);
    m_nType = protocol::kDeleteAllData;
}

void CDelDataDlg::OnSelChangeType(int index)
{
    if (m_comboId->currentIndex() <= 0) {
        m_comboType->setCurrentIndex(0);
        return;
    }
    m_comboType->setCurrentIndex(index);
    m_nType = index;
}

// --- CDeletingData ------------------------------------------------------------------------------

CDeletingData::CDeletingData(QWidget* parent)
    : QDialog(parent)
{
}

CDeletingData::~CDeletingData() = default;

bool CDeletingData::Create()
{
    if (!BuildDialogFromTemplate(this, IDD_DELETING_DATA))
        return false;
    setWindowFlag(Qt::FramelessWindowHint);
    for (int id : { IDOK, IDCANCEL }) {
        if (QWidget* button = GetDlgItem(this, id)) {
            button->setVisible(false);
            button->setEnabled(false);
        }
    }
    return true;
}

int CDeletingData::WaitDeleteAck(CCOM& com)
{
    std::array<std::uint8_t, protocol::kReplySize> reply {};
    std::size_t collected = 0;
    for (int reads = 0; reads < kAckReads && collected < reply.size(); ++reads) {
        const std::vector<std::uint8_t> read = ReadRecorderOnce(com);
        const std::size_t kept = std::min(read.size(), reply.size() - collected);
        std::copy_n(read.begin(), kept, reply.begin() + static_cast<std::ptrdiff_t>(collected));
        collected += kept;
        WaitWhilePainting(kAckReadGapMs);
    }
    return protocol::IsAcknowledgement(reply, protocol::kDeleteAckWord) ? 1 : 0;
}

// --- The flow of the capture dialog -------------------------------------------------------------

void CDlgChooseType::OnDeleteData()
{
    CDelDataDlg dialog;
    if (dialog.DoModal() != IDOK)
        return;
    const int id = DecimalToInt32(dialog.m_strId); // "All" gives 0: every recording
    FindDeviceForDelete(id, dialog.m_nType, [this](const QString& portName, int probedId, int dataType) {
        return DeleteAfterProbe(portName, probedId, dataType);
    });
}

int CDlgChooseType::DeleteAfterProbe(const QString& portName, int id, int dataType)
{
    if (QueryDeviceInfo() == 0)
        return 0;
    if (g_bSerialLink.load() != 0) {
        if (!OpenPortAt(portName, g_dwDeviceBaud.load()))
            return 0;
        WriteSetting(QStringLiteral("DefaultCOM"), m_strPort);
    }
    QueryStatus();
    if (m_nLinkState != kLinkConnected)
        // A refused status reply leaves the total of an earlier exchange: erasing the recorder on
        // the strength of it would be a guess.
        ShowString(IDS_DELETE_DATA_ERROR);
    else if (m_nFramesTotal > 0)
        DeleteDeviceData(id, dataType);
    else
        ShowString(IDS_NO_DATA);
    OnStop();
    return 1;
}

int CDlgChooseType::DeleteDeviceData(int id, int dataType)
{
    if (!SendRecorderCommand(m_com, protocol::BuildDeleteDataCommand(id, dataType)))
        return 0;

    auto deleting = std::make_unique<CDeletingData>();
    m_pDeletingDlg = deleting.get();
    int ok = 0;
    if (deleting->Create()) {
        deleting->adjustSize();
        if (const QWidget* screenOwner = window())
            deleting->move(screenOwner->geometry().center() - deleting->rect().center());
        // On screen before the first read, and painting through the whole wait.
        ShowExposedAndPainted(deleting.get());
    }
    ok = deleting->WaitDeleteAck(m_com);
    deleting.reset();
    m_pDeletingDlg = nullptr;

    ShowString(ok != 0 ? IDS_DEVICE_DATA_CLEARED : IDS_DELETE_DATA_ERROR);
    return 0;
}
