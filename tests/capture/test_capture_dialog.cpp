// The New Data Capture dialog driven as the operator drives it, against the recorder simulator:
// the connect at opening, the list lines, Done taking one ID with its patient record into the
// trend view, a download that times out, an empty announcement, the idle dialog of the
// Bluetooth link with its port panel, and a device arrival.
#include "app/document.h"
#include "app/patient_store.h"
#include "test_capture_dialog_fixture.h"
#include "views/trend_view.h"

#include <QComboBox>
#include <algorithm>
#include <cstring>

namespace {

using protocol::CmdRequestFrame;
using protocol::CmdStop;

PatientRecord StoredPatient(int id)
{
    PatientRecord record {};
    record.id = id;
    SetFieldText(record.name, QStringLiteral("Test Patient"));
    record.age = 61;
    record.height = 170.0f;
    record.weight = 65.5f;
    record.unitSystem = 1;
    EXPECT_EQ(WritePatientRecord(id - 1, record), 1);
    return record;
}

bool SamePatient(const PatientRecord& a, const PatientRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(CaptureDialogBench, OpeningConnectsDownloadsListsEachIdAndDoneTakesTheChosenOne)
{
    const recsim::RecorderConfig config = RecorderWith(2, 50, { { 1, 120 }, { 3, 7 } });
    recsim::RecorderSim& recorder = AddRecorder(config);
    const PatientRecord patient = StoredPatient(1);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(WaitForDownloadEnd(dialog));
        EXPECT_EQ(ListLines(dialog),
            QStringList({ QStringLiteral("ID   1     total        120 Groups"),
                QStringLiteral("ID   3     total          7 Groups") }));
        EXPECT_TRUE(Enabled(dialog, IDC_START));
        EXPECT_FALSE(Enabled(dialog, IDC_STOP));
        EXPECT_TRUE(Enabled(dialog, IDC_DELETE_DATA));
        EXPECT_TRUE(Enabled(dialog, IDC_SET_DATE_AND_TIME));
        EXPECT_EQ(dialog.m_progress->GetPos(), 0);
        int lower = -1, upper = -1;
        dialog.m_progress->GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 3) << "the bar runs to the announced frames";
        EXPECT_EQ(frame->m_bNoData, 0);

        // A second New Data Capture (a device arrival, say) while the dialog is open does nothing.
        const std::size_t commands = recorder.Log().size();
        theApp.OnNewDataCapture();
        EXPECT_EQ(recorder.Log().size(), commands);
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);

        dialog.m_listInfo->setCurrentRow(0);
        ClickButton(&dialog, IDC_START);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });

    EXPECT_EQ(messages, QStringList { QStringLiteral("Connect succeed! Total 3 Frames!") });
    EXPECT_EQ(CurrentRecording(), config.recordings.at(1));
    EXPECT_TRUE(SamePatient(g_CurPatient, patient));
    EXPECT_EQ(frame->m_nDisplayMode, 1);
    EXPECT_EQ(theApp.GetFirstDocTemplate()->GetDocuments().size(), 1u);
    EXPECT_EQ(theApp.GetLastDocTemplate()->GetDocuments().size(), 0u);
    const auto* trend = dynamic_cast<const CTZ418TrendView*>(frame->GetActiveView());
    ASSERT_NE(trend, nullptr) << "Done shows the recording in the trend view";
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(trend->m_nRollStep, 1);
    EXPECT_EQ(g_bSerialLink.load(), 1);

    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(StopCommands(recorder).size(), 2u) << "the end of the download stops the recorder";
}

CDlgChooseType* CaptureDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CDlgChooseType*>(widget))
            return dialog;
    return nullptr;
}

// The connect message of Start appears once the download runs, and the end of the download is
// handled while the operator has not yet closed it.
TEST_F(CaptureDialogBench, DownloadRunsAndEndsWhileTheConnectMessageIsOpen)
{
    AddRecorder(RecorderWith(2, 10, { { 4, 30 } }));
    bool runningAtMessage = false;
    bool endedBehindMessage = false;
    SetMessageBoxHook([&](const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        CDlgChooseType* dialog = CaptureDialog();
        if (dialog && text.startsWith(QStringLiteral("Connect succeed!"))) {
            runningAtMessage = dialog->IsDownloadRunning();
            endedBehindMessage = WaitForDownloadEnd(*dialog);
        }
        return QMessageBox::Ok;
    });

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        EXPECT_EQ(ListLines(dialog), QStringList { QStringLiteral("ID   4     total         30 Groups") });
        EXPECT_FALSE(dialog.IsDownloadRunning());
    });

    EXPECT_TRUE(runningAtMessage);
    EXPECT_TRUE(endedBehindMessage);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Connect succeed! Total 3 Frames!") });
}

TEST_F(CaptureDialogBench, TimedOutDownloadStillListsWhatCameAndDoneTakesIt)
{
    const recsim::RecorderConfig config = RecorderWith(2, 10, { { 2, 100 } });
    recsim::Faults faults;
    faults.silences.push_back({ CmdRequestFrame, 1, 0, 100 });
    AddRecorder(config, faults);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(WaitForDownloadEnd(dialog));
        EXPECT_EQ(ListLines(dialog), QStringList { QStringLiteral("ID   2     total         10 Groups") });
        dialog.m_listInfo->setCurrentRow(0);
        ClickButton(&dialog, IDC_START);
    });

    EXPECT_EQ(messages,
        QStringList({ QStringLiteral("Connect succeed! Total 10 Frames!"),
            QStringLiteral("Read data timeout,please retry") }));
    const auto& recording = config.recordings.at(2);
    EXPECT_EQ(CurrentRecording(), std::vector<SampleRecord>(recording.begin(), recording.begin() + 10));
    PatientRecord empty {};
    empty.id = 2;
    EXPECT_TRUE(SamePatient(g_CurPatient, empty)) << "no record stored: an empty one with the ID";
    EXPECT_EQ(frame->m_nDisplayMode, 1);
}

// The recorder's byte orders on the wire and the copy order of Done, by device type.
struct DeviceTypeCase {
    int deviceType;
    bool reversed;
};

class CaptureDeviceTypes : public CaptureDialogBench, public testing::WithParamInterface<DeviceTypeCase> { };

TEST_P(CaptureDeviceTypes, DoneCopiesTheIdInTheOrderOfTheDeviceType)
{
    const recsim::RecorderConfig config = RecorderWith(GetParam().deviceType, 5, { { 9, 12 } });
    AddRecorder(config);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(WaitForDownloadEnd(dialog));
        dialog.m_listInfo->setCurrentRow(0);
        ClickButton(&dialog, IDC_START);
    });

    std::vector<SampleRecord> expected = config.recordings.at(9);
    if (GetParam().reversed)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(CurrentRecording(), expected);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Connect succeed! Total 3 Frames!") });
}

INSTANTIATE_TEST_SUITE_P(WireAndCopyOrder, CaptureDeviceTypes,
    testing::Values(DeviceTypeCase { 1, true }, DeviceTypeCase { 2, false }, DeviceTypeCase { 3, true }));

TEST(CopyIntoCurrentRecording, FollowsTheDeviceTypeTable)
{
    struct Case {
        int deviceType;
        std::vector<int> expected;
    };
    const Case cases[] = { { 1, { 3, 2, 1 } }, { 3, { 3, 2, 1 } }, { 4, { 3, 2, 1 } }, { 11, { 3, 2, 1 } },
        { 2, { 1, 2, 3 } }, { 14, { 1, 2, 3 } }, { 0, { 1, 2, 3 } } };
    for (const Case& c : cases) {
        ClearRecordingStores();
        for (int spo2 = 1; spo2 <= 3; ++spo2) {
            SampleRecord s;
            s.id = 7;
            s.spo2 = static_cast<std::uint8_t>(spo2);
            AppendIdSample(6, s);
        }
        g_nDeviceType = c.deviceType;
        EXPECT_EQ(CopyIdIntoCurrentRecording(7), 3);
        std::vector<int> copied;
        for (int j = 0; j < g_nSampleCount; ++j)
            copied.push_back(g_Samples[j].spo2);
        EXPECT_EQ(copied, c.expected) << "device type " << c.deviceType;
    }
    ClearRecordingStores();
    g_nDeviceType = 0;
}

TEST_F(CaptureDialogBench, NoFrameAnnouncedListsNothingAndDoneAsksForAnId)
{
    recsim::RecorderConfig config = RecorderWith(2, 10, { { 1, 10 } });
    config.framesAnnounced = 0;
    config.countB = 5;
    recsim::RecorderSim& recorder = AddRecorder(config);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(WaitForDownloadEnd(dialog));
        EXPECT_EQ(dialog.m_listInfo->count(), 0);
        EXPECT_FALSE(Enabled(dialog, IDC_STOP));
        ClickButton(&dialog, IDC_START);
        EXPECT_TRUE(dialog.isVisible()) << "Done without a line keeps the dialog open";
        ClickButton(&dialog, IDCANCEL);
        EXPECT_FALSE(dialog.isVisible());
    });

    EXPECT_EQ(messages,
        QStringList({ QStringLiteral("Connect succeed! Total 5 Frames!"),
            QStringLiteral("Please select patient ID") }));
    EXPECT_EQ(recorder.CountOf(CmdRequestFrame), 0);
    EXPECT_EQ(g_nSampleCount, 0);
    EXPECT_EQ(frame->m_nDisplayMode, 0);
    EXPECT_EQ(frame->m_bNoData, 1);
}

TEST_F(CaptureDialogBench, DeviceArrivalOnTheSerialLinkOpensTheDialogWhichTriesToConnect)
{
    bool opened = false;
    WhenOpen<CDlgChooseType>([&](CDlgChooseType& dialog) {
        opened = true;
        EXPECT_EQ(GetDlgItemText(&dialog, IDC_START), QStringLiteral("Start"));
        EXPECT_TRUE(Enabled(dialog, IDC_START));
        EXPECT_FALSE(Enabled(dialog, IDC_STOP));
        EXPECT_TRUE(Enabled(dialog, IDC_DELETE_DATA));
        EXPECT_TRUE(Enabled(dialog, IDC_SET_DATE_AND_TIME));
        ClickButton(&dialog, IDCANCEL);
    });
    frame->OnDeviceChange(DBT_DEVICEARRIVAL, 0);

    EXPECT_TRUE(opened);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Can't find right COM or the device is power off !") });
}

TEST_F(CaptureDialogBench, BluetoothLinkWithoutABluetoothPortOpensIdleWithItsPortPanel)
{
    ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB4)", "Serial Port (ttyS1)" });
    g_bSerialLink = 0;
    CDlgChooseType dialog;
    WhenOpen<CDlgChooseType>([&](CDlgChooseType& open) {
        EXPECT_TRUE(Enabled(open, IDC_START));
        const int collapsed = open.height();
        EXPECT_LT(collapsed, open.m_nFullHeight);
        EXPECT_EQ(collapsed, GetDlgItem(&open, IDC_FOLD_LINE)->geometry().bottom() + 1);

        open.OnExtend();
        EXPECT_EQ(open.height(), open.m_nFullHeight);
        EXPECT_EQ(GetDlgItemText(&open, IDC_EXTEND), QStringLiteral("<<Standard"));
        EXPECT_EQ(open.m_comboPort->count(), 0) << "the Bluetooth link lists the Bluetooth ports only";
        g_bSerialLink = 1;
        open.OnExtend();
        EXPECT_EQ(open.height(), collapsed);
        EXPECT_EQ(GetDlgItemText(&open, IDC_EXTEND), QStringLiteral("Extend >>"));
        ASSERT_EQ(open.m_comboPort->count(), 2);
        EXPECT_EQ(open.m_comboPort->itemText(0), QStringLiteral("ttyS1"));
        EXPECT_EQ(open.m_comboPort->itemText(1), QStringLiteral("ttyUSB4"));
        g_bSerialLink = 0;
        ClickButton(&open, IDCANCEL);
    });

    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(messages.isEmpty()) << "nothing was tried";
    EXPECT_EQ(g_bSerialLink.load(), 1) << "Cancel selects the serial link again";
}

} // namespace
