// Delete Data: the choice of ID and data type, and the delete command with its acknowledgement
// against a recorder simulator on a pseudo-terminal.
#include "capture/delete_data.h"
#include "test_capture_dialog_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <chrono>

namespace {

using protocol::CmdDeleteData;
using Clock = std::chrono::steady_clock;

const QString kCleared = QStringLiteral("Device data cleared !");
const QString kDeleteError = QStringLiteral("Delete Data Error !");

QStringList ItemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The operator's choice in a combo box: the item shown, then the selection-change notice.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class DeleteDataBench : public CaptureDialogBench {
protected:
    void TearDown() override
    {
        g_nDeviceType = 0;
        CaptureDialogBench::TearDown();
    }
    // IDs with samples in the device store, as a capture leaves them.
    static void Downloaded(const std::map<int, int>& countsById)
    {
        for (const auto& [id, count] : countsById) {
            g_pIdSamples[static_cast<std::size_t>(id - 1)] = recsim::MakeRecording(id, count);
            g_nIdSampleCount[static_cast<std::size_t>(id - 1)] = count;
        }
    }
    // Runs Delete Data from a capture dialog; choose acts on the open Delete Data dialog and
    // ends it.
    void RunDeleteData(const std::function<void(CDelDataDlg&)>& choose, bool recorderAnswers = true,
        const std::function<void(CDlgChooseType&)>& prepare = {})
    {
        CDlgChooseType capture;
        capture.EnumeratePorts();
        if (prepare)
            prepare(capture);
        bool opened = false;
        WhenOpen<CDelDataDlg>([&](CDelDataDlg& dialog) {
            opened = true;
            choose(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        capture.OnDeleteData();
        EXPECT_TRUE(opened) << "the Delete Data dialog did not open";
        EXPECT_EQ(capture.m_pDeletingDlg, nullptr);
        if (recorderAnswers) {
            EXPECT_FALSE(capture.m_com.IsOpen()) << "Stop closes the port";
        }
    }
    static void ClickOk(CDelDataDlg& dialog) { ClickButton(&dialog, IDOK); }
};

TEST_F(DeleteDataBench, IdListOffersTheDownloadedIdsOnlyForTheDeviceTypesThatDeleteById)
{
    Downloaded({ { 5, 3 }, { 1, 2 }, { 128, 1 } });
    struct Case {
        int deviceType;
        bool idListEnabled;
    };
    for (const Case c : { Case { 1, true }, Case { 2, true }, Case { 14, true }, Case { 4, false },
             Case { 3, false }, Case { 0, false } }) {
        g_nDeviceType = c.deviceType;
        RunDeleteData([&](CDelDataDlg& dialog) {
            EXPECT_EQ(ItemsOf(dialog.m_comboId), QStringList({ "All", "1", "5", "128" }));
            EXPECT_EQ(ItemsOf(dialog.m_comboType), QStringList({ "All", "SpO2&Pr" }));
            EXPECT_EQ(dialog.m_comboId->currentIndex(), 0);
            EXPECT_EQ(dialog.m_comboType->currentIndex(), 0);
            EXPECT_EQ(dialog.m_strId, QStringLiteral("All"));
            EXPECT_EQ(dialog.m_comboId->isEnabled(), c.idListEnabled) << "device type " << c.deviceType;
            ClickButton(&dialog, IDCANCEL);
        });
    }
    EXPECT_TRUE(messages.isEmpty()) << "Cancel deletes nothing and looks for no recorder";
}

TEST_F(DeleteDataBench, DataTypeCanBeChosenOnlyForASingleId)
{
    Downloaded({ { 1, 2 }, { 5, 2 } });
    g_nDeviceType = 2;
    RunDeleteData([&](CDelDataDlg& dialog) {
        Choose(dialog.m_comboType, 1);
        EXPECT_EQ(dialog.m_comboType->currentIndex(), 0) << "with the ID All the type snaps back";
        EXPECT_EQ(dialog.m_nType, 0);

        Choose(dialog.m_comboId, 2);
        Choose(dialog.m_comboType, 1);
        EXPECT_EQ(dialog.m_strId, QStringLiteral("5"));
        EXPECT_EQ(dialog.m_nType, 1);

        Choose(dialog.m_comboId, 0);
        EXPECT_EQ(dialog.m_strId, QStringLiteral("All"));
        EXPECT_EQ(dialog.m_comboType->currentIndex(), 0);
        EXPECT_EQ(dialog.m_nType, 0);
        ClickButton(&dialog, IDCANCEL);
    });
}

TEST_F(DeleteDataBench, DeleteAllErasesEveryRecordingAndLeavesTheProgramsDataAlone)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(4, 50, { { 1, 10 }, { 5, 20 } }));
    Downloaded({ { 1, 10 }, { 5, 20 } });
    g_nDeviceType = 4; // the ID list is disabled: only everything can be deleted

    RunDeleteData(ClickOk);

    EXPECT_EQ(messages, QStringList { kCleared });
    EXPECT_EQ(recorder.Deletions(), (std::vector<recsim::Deletion> { { 0, 0 } }));
    EXPECT_TRUE(recorder.Recordings().empty());
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultCOM")), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(g_nIdSampleCount[0], 10);
    EXPECT_EQ(g_nIdSampleCount[4], 20);
    // The delete follows the probe and the status exchange, and Stop ends the flow.
    const std::vector<recsim::LogEntry> log = recorder.Log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[log.size() - 3].command, CmdDeleteData);
    EXPECT_EQ(log[log.size() - 2].command, protocol::CmdStop);
    EXPECT_EQ(log[log.size() - 1].command, protocol::CmdStop);
}

TEST_F(DeleteDataBench, DeleteOfOneIdAndDataTypeSendsThemInTheCommand)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 }, { 5, 20 } }));
    Downloaded({ { 1, 10 }, { 5, 20 } });
    g_nDeviceType = 2;

    RunDeleteData([](CDelDataDlg& dialog) {
        Choose(dialog.m_comboId, 2);
        Choose(dialog.m_comboType, 1);
        ClickOk(dialog);
    });

    EXPECT_EQ(messages, QStringList { kCleared });
    EXPECT_EQ(recorder.Deletions(), (std::vector<recsim::Deletion> { { 5, 1 } }));
    EXPECT_EQ(recorder.Recordings().count(5), 0u);
    EXPECT_EQ(recorder.Recordings().count(1), 1u);
    const std::vector<recsim::LogEntry> deletes
        = LogEntriesWhere(recorder, [](const recsim::LogEntry& e) { return e.command == CmdDeleteData; });
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].bytes, protocol::BuildCommand(CmdDeleteData, 0x10, 0x05));
}

TEST_F(DeleteDataBench, AcknowledgementIsJudgedByItsHeaderAlone)
{
    struct Case {
        const char* name;
        recsim::Faults faults;
        QString expected;
    };
    recsim::Faults nonzeroStatus;
    nonzeroStatus.statusBytes[CmdDeleteData] = 0x07;
    recsim::Faults longReply;
    longReply.bytesAfterReply[CmdDeleteData] = 30;
    recsim::Faults splitReply; // the reply comes in two writes a read apart: collected across them
    splitReply.splits[CmdDeleteData] = { 2, std::chrono::milliseconds { 1200 } };
    const Case cases[] = {
        { "status byte not zero", nonzeroStatus, kCleared },
        { "more than 38 bytes", longReply, kCleared },
        { "split over two reads", splitReply, kCleared },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), c.faults);
        RunDeleteData(ClickOk);
        EXPECT_EQ(messages, QStringList { c.expected });
        EXPECT_EQ(recorder.CountOf(CmdDeleteData), 1);
        recorder.Stop();
    }
}

TEST_F(DeleteDataBench, SilentRecorderGivesTheErrorAfterElevenReadsASecondApart)
{
    recsim::Faults silent;
    silent.silences.push_back({ CmdDeleteData, -1, 0, 100 });
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), silent);
    const Clock::time_point start = Clock::now();
    Clock::time_point errorShown {};
    SetMessageBoxHook([&](const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        errorShown = Clock::now();
        return QMessageBox::Ok;
    });

    RunDeleteData(ClickOk);

    EXPECT_EQ(messages, QStringList { kDeleteError });
    EXPECT_EQ(recorder.CountOf(CmdDeleteData), 1) << "the delete command is never resent";
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(errorShown - start).count();
    EXPECT_GE(waited, 11000);
    EXPECT_LE(waited, 25000);
}

TEST_F(DeleteDataBench, RecorderWithoutDataOrNoRecorderAtAllGetsNoDeleteCommand)
{
    recsim::RecorderSim& empty = AddRecorder(RecorderWith(2, 50, {}));
    RunDeleteData(ClickOk);
    EXPECT_EQ(messages, QStringList { QStringLiteral("no data!") });
    EXPECT_EQ(empty.CountOf(CmdDeleteData), 0);
    EXPECT_EQ(empty.CountOf(protocol::CmdStop), 2) << "the link is stopped all the same";
    empty.Stop();

    messages.clear();
    ListPorts({});
    RunDeleteData(ClickOk, false);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Can't find right COM or the device is power off !") });
}

TEST_F(DeleteDataBench, RefusedStatusReplyGetsNoDeleteCommandWhateverAnEarlierCaptureAnnounced)
{
    recsim::Faults statusSilent;
    statusSilent.silences.push_back({ protocol::CmdStatus, -1, 0, 100 });
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), statusSilent);

    RunDeleteData(ClickOk, true, [](CDlgChooseType& capture) { capture.m_nFramesTotal = 3; });

    EXPECT_EQ(messages, QStringList { kDeleteError });
    EXPECT_EQ(recorder.CountOf(CmdDeleteData), 0);
    EXPECT_EQ(recorder.Recordings().size(), 1u);
}

TEST_F(DeleteDataBench, OnTheBluetoothLinkTheLinkedRecorderIsErased)
{
    auto linked = std::make_unique<recsim::RecorderSim>(RecorderWith(2, 50, { { 1, 10 }, { 2, 5 } }));
    const std::string endpoint = m_dir.filePath(QStringLiteral("link")).toStdString();
    ASSERT_TRUE(linked->StartSocket(endpoint));
    setenv("WISTOLINK_ENDPOINT", endpoint.c_str(), 1);
    recsim::RecorderSim& recorder = *linked;
    m_recorders.push_back(std::move(linked));
    g_bSerialLink = 0;

    RunDeleteData(ClickOk);
    unsetenv("WISTOLINK_ENDPOINT");

    EXPECT_EQ(messages, QStringList { kCleared });
    EXPECT_EQ(recorder.Deletions(), (std::vector<recsim::Deletion> { { 0, 0 } }));
    EXPECT_TRUE(recorder.Recordings().empty());
}

TEST_F(DeleteDataBench, TextTypedIntoTheListsIsNeverSent)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 }, { 5, 20 } }));
    Downloaded({ { 1, 10 }, { 5, 20 } });
    g_nDeviceType = 2;

    RunDeleteData([](CDelDataDlg& dialog) {
        Choose(dialog.m_comboId, 2);
        for (QComboBox* combo : { dialog.m_comboId, dialog.m_comboType }) {
            combo->setFocus();
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("77"));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        }
        EXPECT_EQ(ItemsOf(dialog.m_comboId), QStringList({ "All", "1", "5" }));
        EXPECT_EQ(ItemsOf(dialog.m_comboType), QStringList({ "All", "SpO2&Pr" }));
        if (dialog.isVisible())
            ClickOk(dialog);
    });

    EXPECT_EQ(recorder.Deletions(), (std::vector<recsim::Deletion> { { 5, 0 } }));
}

// Typed text in the two fields, then OK: what the fields show when the dialog closes is what
// the recorder is asked to delete. Text that is not an item is replaced by the chosen item and
// OK waits for a second press; an item's text typed in full chooses that item.
struct TypedCase {
    const char* name;
    std::function<void(CDelDataDlg&)> act; // ends with an OK press
    bool firstOkRefused;
    recsim::Deletion deleted;
};

void Type(QComboBox* combo, const QString& text)
{
    combo->window()->activateWindow(); // focus changes reach only the active window
    EXPECT_TRUE(QTest::qWaitForWindowActive(combo->window()));
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

void PressEnter(CDelDataDlg& dialog)
{
    QTest::keyClick(dialog.m_comboId->lineEdit(), Qt::Key_Return);
}

class DeleteDataTyped : public DeleteDataBench, public testing::WithParamInterface<TypedCase> { };

TEST_P(DeleteDataTyped, TheShownPairIsWhatTheRecorderReceives)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 }, { 5, 20 } }));
    Downloaded({ { 1, 10 }, { 5, 20 } });
    g_nDeviceType = 2;
    QString shownId, shownType;

    RunDeleteData([&](CDelDataDlg& dialog) {
        QObject::connect(&dialog, &QDialog::accepted, [&] {
            shownId = dialog.m_comboId->lineEdit()->text();
            shownType = dialog.m_comboType->lineEdit()->text();
        });
        GetParam().act(dialog);
        EXPECT_EQ(dialog.isVisible(), GetParam().firstOkRefused);
        if (dialog.isVisible()) {
            EXPECT_EQ(dialog.m_comboId->lineEdit()->text(), dialog.m_comboId->currentText());
            EXPECT_EQ(dialog.m_comboType->lineEdit()->text(), dialog.m_comboType->currentText());
            ClickOk(dialog);
        }
        EXPECT_EQ(ItemsOf(dialog.m_comboId), QStringList({ "All", "1", "5" }));
    });

    const recsim::Deletion shown { shownId == QStringLiteral("All") ? 0 : shownId.toInt(),
        shownType == QStringLiteral("SpO2&Pr") ? 1 : 0 };
    EXPECT_TRUE(shownType == QStringLiteral("All") || shownType == QStringLiteral("SpO2&Pr"))
        << shownType.toStdString();
    EXPECT_EQ(recorder.Deletions(), std::vector<recsim::Deletion> { shown })
        << "shown " << shownId.toStdString() << " / " << shownType.toStdString();
    EXPECT_EQ(shown, GetParam().deleted);
}

INSTANTIATE_TEST_SUITE_P(Fields, DeleteDataTyped,
    testing::Values(TypedCase { "UnknownIdThenEnter",
                        [](CDelDataDlg& dialog) {
                            Type(dialog.m_comboId, QStringLiteral("7"));
                            PressEnter(dialog);
                        },
                        true, { 0, 0 } },
        TypedCase { "UnknownIdOverAChosenIdThenOkClicked",
            [](CDelDataDlg& dialog) {
                Choose(dialog.m_comboId, 2);
                Choose(dialog.m_comboType, 1);
                Type(dialog.m_comboId, QStringLiteral("7"));
                ClickButton(&dialog, IDOK);
            },
            true, { 5, 1 } },
        TypedCase { "ItemsTypedInFull",
            [](CDelDataDlg& dialog) {
                Type(dialog.m_comboId, QStringLiteral("1"));
                Type(dialog.m_comboType, QStringLiteral("SpO2&Pr"));
                PressEnter(dialog);
            },
            false, { 1, 1 } },
        TypedCase { "TypeTypedInFullWhileTheIdIsAll",
            [](CDelDataDlg& dialog) {
                Type(dialog.m_comboType, QStringLiteral("SpO2&Pr"));
                ClickButton(&dialog, IDOK);
            },
            false, { 0, 0 } },
        TypedCase { "PartOfAnItemLeftByTab",
            [](CDelDataDlg& dialog) {
                Choose(dialog.m_comboId, 2);
                Type(dialog.m_comboType, QStringLiteral("SpO2"));
                QTest::keyClick(dialog.m_comboType->lineEdit(), Qt::Key_Tab);
                EXPECT_EQ(dialog.m_comboType->lineEdit()->text(), QStringLiteral("All"));
                ClickButton(&dialog, IDOK);
            },
            false, { 5, 0 } }),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

} // namespace
