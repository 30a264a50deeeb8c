#include "capture/capture_dialog.h"

#include "app/dialog_template.h"
#include "app/document.h"
#include "app/frame_link.h"
#include "app/message_box.h"
#include "app/messages.h"
#include "app/patient_store.h"
#include "app/progress.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "capture/device_identity.h"
#include "capture/protocol.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <algorithm>
#include <climits>

namespace {

void ShowString(int id)
{
    TandrelMessageBox(LoadStringRes(id));
}

} // namespace

QString IdListLine(int id, int sampleCount)
{
    return QString::asprintf("ID %3d     ", id) + LoadStringRes(IDS_TOTAL)
        + QString::asprintf(" %10d ", sampleCount) + LoadStringRes(IDS_GROUPS);
}

int IdOfListLine(const QString& line)
{
    return DecimalToInt32(line.left(6).right(4).remove(QLatin1Char(' ')));
}

int CopyIdIntoCurrentRecording(int id)
{
    if (id < 1 || id > kIdCount)
        return 0;
    const auto index = static_cast<std::size_t>(id - 1);
    const std::vector<SampleRecord>& buffer = g_pIdSamples[index];
    const int count = std::min({ g_nIdSampleCount[index], kMaxSamples, static_cast<int>(buffer.size()) });
    const bool reversed = protocol::CurrentDeviceEffects().copyOrder == protocol::CopyOrder::Reversed;
    for (int j = 0; j < count; ++j)
        g_Samples[j] = buffer[static_cast<std::size_t>(reversed ? count - 1 - j : j)];
    g_nSampleCount = count;
    return count;
}

CDlgChooseType::CDlgChooseType(QWidget* parent)
    : QDialog(parent)
    , CDownloadEngine(static_cast<CDeviceLink&>(*this), static_cast<QDialog*>(this))
{
    m_bCreated = BuildDialogFromTemplate(
        this, IDD_NEW_DATA_CAPTURE, [this](const DialogControl& control, QWidget* owner) -> QWidget* {
            if (control.id != IDC_CAPTURE_PROGRESS)
                return nullptr;
            m_progress = new CMyProgressCtrl(owner);
            return m_progress;
        });
    m_listInfo = GetDlgItemAs<QListWidget>(this, IDC_LIST_INFO);
    m_comboPort = GetDlgItemAs<QComboBox>(this, IDC_PORT_COMBO);
    if (!m_bCreated || !m_listInfo || !m_progress || !m_comboPort || !Button(IDC_START)) {
        m_bCreated = false;
        return;
    }
    m_progress->setTextVisible(false);

    const auto onClick = [this](int id, void (CDlgChooseType::*handler)()) {
        if (QAbstractButton* button = Button(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(IDC_START, &CDlgChooseType::OnStartOrDone);
    onClick(IDC_STOP, &CDlgChooseType::OnStop);
    onClick(IDC_DELETE_DATA, &CDlgChooseType::OnDeleteData);
    onClick(IDC_EXTEND, &CDlgChooseType::OnExtend);
    onClick(IDC_SET_DATE_AND_TIME, &CDlgChooseType::OnSetDateAndTime);
    onClick(IDCANCEL, &CDlgChooseType::OnCancelButton);
    connect(m_listInfo, &QListWidget::itemDoubleClicked, this, &CDlgChooseType::OnDblClkList);
    connect(m_comboPort, &QComboBox::activated, this, &CDlgChooseType::OnPortSelChange);

    m_onStop = [this] { OnStop(); };
    m_onFramesAnnounced = [this](int maximum) { m_progress->SetRange32(0, maximum); };
}

CDlgChooseType::~CDlgChooseType()
{
    OnDestroy();
}

int CDlgChooseType::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QAbstractButton* CDlgChooseType::Button(int id) const
{
    return GetDlgItemAs<QAbstractButton>(const_cast<CDlgChooseType*>(this), id);
}

void CDlgChooseType::EnableButton(int id, bool enable)
{
    if (QAbstractButton* button = Button(id))
        button->setEnabled(enable);
}

int CDlgChooseType::CollapsedHeight() const
{
    const QWidget* fold = GetDlgItem(const_cast<CDlgChooseType*>(this), IDC_FOLD_LINE);
    return fold ? fold->geometry().y() + fold->geometry().height() : height();
}

void CDlgChooseType::SetWindowHeight(int height)
{
    setFixedSize(width(), height);
}

bool CDlgChooseType::OnInitDialog()
{
    m_nFullHeight = height();
    SetWindowHeight(CollapsedHeight());
    m_bExtended = 0;
    m_strPort = ReadSettingText(QStringLiteral("DefaultCOM"));
    EnumeratePorts();
    if (g_bSerialLink.load() != 0 || !m_arrBluetoothPorts.isEmpty()) {
        OnStartOrDone();
        return true;
    }
    return false;
}

bool CDlgChooseType::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::EventType(UM_CAPTURE_DONE)) {
        OnCaptureDone();
        return true;
    }
    if (event->type() == WindowMessageEvent::EventType(UM_CAPTURE_PROGRESS)) {
        OnCaptureProgress(static_cast<WindowMessageEvent*>(event)->wParam());
        return true;
    }
    return QDialog::event(event);
}

void CDlgChooseType::OnStartOrDone()
{
    if (Button(IDC_START)->text() == LoadStringRes(IDS_START))
        Start();
    else
        Done();
}

void CDlgChooseType::Start()
{
    EnableButton(IDC_DELETE_DATA, false);
    EnableButton(IDC_SET_DATE_AND_TIME, false);
    EnableButton(IDC_START, false);
    ClearRecordingStores();
    if (CFrameLink* frame = GetFrameLink())
        frame->OnCloseData();
    ConnectDevice();

    const auto enableIdleButtons = [this] {
        EnableButton(IDC_DELETE_DATA, true);
        EnableButton(IDC_SET_DATE_AND_TIME, true);
        EnableButton(IDC_START, true);
    };
    switch (m_nLinkState) {
    case kLinkConnected:
        EnableButton(IDC_STOP, true);
        StartDownloadDelayed();
        TandrelMessageBox(LoadStringRes(IDS_CONNECT_SUCCEED_TOTAL) + QString::asprintf(" %d ", m_nFramesTotal)
            + LoadStringRes(IDS_FRAMES));
        break;
    case kLinkNotFound:
        enableIdleButtons();
        ShowString(IDS_DEVICE_NOT_FOUND);
        break;
    case kLinkNoData:
        enableIdleButtons();
        ShowString(IDS_NO_DATA);
        OnStop();
        break;
    default:
        enableIdleButtons();
        ShowString(IDS_SYNC_ERROR);
        break;
    }
}

void CDlgChooseType::Done()
{
    const QListWidgetItem* selected = m_listInfo->currentItem();
    if (!selected || !selected->isSelected()) {
        ShowString(IDS_PLEASE_SELECT_ID);
        return;
    }
    const int id = IdOfListLine(selected->text());
    if (id < 1 || id > kIdCount)
        return;
    g_CurPatient.id = id;
    CopyIdIntoCurrentRecording(id);
    if (ReadPatientRecord(id - 1, g_CurPatient) == 0)
        g_CurPatient.id = id;

    if (CFrameLink* frame = GetFrameLink()) {
        frame->OpenDocument(1);
        frame->UpdateCommandStates();
    }
    QDialog::accept();
}

void CDlgChooseType::ClearCaptureState()
{
    m_nFramesAnnounced = 0;
    m_nStatusCountB = 0;
    m_nStatusCountC = 0;
    ClearDownloadState();
    m_nLinkState = kLinkFailed;
}

void CDlgChooseType::OnStop()
{
    EndDownloadThreads(JoinOrder::RequesterFirst);
    StopLink();
    EnableButton(IDC_STOP, false);
    EnableButton(IDC_START, true);
    EnableButton(IDC_DELETE_DATA, true);
    EnableButton(IDC_SET_DATE_AND_TIME, true);
    ClearCaptureState();
    m_progress->SetPos(0);
}

int CDlgChooseType::OnCaptureDone()
{
    bool listed = false;
    for (int id = 1; id <= kIdCount; ++id) {
        const int count = g_nIdSampleCount[static_cast<std::size_t>(id - 1)];
        if (count <= 0)
            continue;
        m_listInfo->addItem(IdListLine(id, count));
        listed = true;
        if (CFrameLink* frame = GetFrameLink()) {
            frame->m_bNoOtherIds = 0;
            frame->m_bNoData = 0;
        }
    }
    if (listed)
        EnableButton(IDC_DELETE_DATA, true);
    Button(IDC_START)->setText(LoadStringRes(IDS_DONE));
    OnStop();
    EnableButton(IDC_STOP, false);
    EnableButton(IDC_SET_DATE_AND_TIME, true);
    EnableButton(IDC_START, true);
    if (CFrameLink* frame = GetFrameLink())
        frame->UpdateCommandStates();
    return 0;
}

int CDlgChooseType::OnCaptureProgress(long long framesReceived)
{
    m_progress->SetPos(static_cast<int>(std::clamp<long long>(framesReceived, INT_MIN, INT_MAX)));
    return 0;
}

void CDlgChooseType::OnExtend()
{
    if (m_bExtended == 0) {
        SetWindowHeight(m_nFullHeight);
        Button(IDC_EXTEND)->setText(LoadStringRes(IDS_STANDARD));
    } else {
        SetWindowHeight(CollapsedHeight());
        Button(IDC_EXTEND)->setText(LoadStringRes(IDS_EXTEND));
    }
    m_bExtended = m_bExtended == 0 ? 1 : 0;
    m_comboPort->clear();
    const QStringList names = g_bSerialLink.load() != 0
        ? PortNamesOf(m_arrCp210Ports) + PortNamesOf(m_arrOtherPorts)
        : PortNamesOf(m_arrBluetoothPorts);
    for (const QString& name : names)
        m_comboPort->addItem(name);
    m_comboPort->setCurrentIndex(m_comboPort->count() > 0 ? 0 : -1);
}

void CDlgChooseType::OnPortSelChange()
{
    WriteSetting(QStringLiteral("port"), m_comboPort->currentText());
}

void CDlgChooseType::OnCancelButton()
{
    const bool downloading
        = Button(IDC_START)->text() == LoadStringRes(IDS_START) && !Button(IDC_START)->isEnabled();
    if (downloading) {
        OnStop();
    } else {
        EndDownloadThreads(JoinOrder::RequesterFirst);
        if (m_com.IsOpen())
            m_com.Close();
    }
    g_bSerialLink = 1;
    ClearCaptureState();
    OnCancel();
}

void CDlgChooseType::reject()
{
    OnCancelButton();
}

void CDlgChooseType::OnCancel()
{
    if (CFrameLink* frame = GetFrameLink(); frame && frame->m_nDisplayMode == 0) {
        frame->m_bNoData = 1;
        frame->m_bNoOtherIds = 1;
        frame->UpdateCommandStates();
    }
    QDialog::reject();
}

void CDlgChooseType::OnDestroy()
{
    // The threads use the port: it is closed only once both have ended.
    EndDownloadThreads(JoinOrder::ReceiverFirst);
    if (m_com.IsOpen())
        m_com.Close();
}
