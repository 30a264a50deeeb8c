// The Other-ID selection: the list of the downloaded IDs, the chosen one copied into the current
// recording in the order of the device type, its stored patient record taken whatever run stored
// it, and the view it opens by the display mode.
#include "app/document.h"
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/other_id.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/tandrel_app.h"
#include "app/test_dialog_driver.h"
#include "app/test_startup_support.h"
#include "capture/device_identity.h"
#include "files/file_dialog.h"

#include <QApplication>
#include <QListWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Fills the buffer of an ID with count samples whose spo2 counts up from 1 (modulo 256).
void GiveSamples(int id, int count)
{
    for (int i = 0; i < count; ++i) {
        SampleRecord sample;
        sample.id = static_cast<std::uint8_t>(id);
        sample.spo2 = static_cast<std::uint8_t>(i + 1);
        sample.second = static_cast<std::uint8_t>(i % 60);
        ASSERT_TRUE(AppendIdSample(id - 1, sample));
    }
}

std::vector<int> CurrentSpO2Values()
{
    std::vector<int> values;
    for (int j = 0; j < g_nSampleCount; ++j)
        values.push_back(g_Samples[j].spo2);
    return values;
}

PatientRecord StoredPatient(int id, const QString& name)
{
    PatientRecord patient {};
    patient.id = id;
    SetFieldText(patient.name, name);
    patient.age = 61;
    patient.unitSystem = 1;
    return patient;
}

QStringList ListLines(const COtherIDSelect& dialog)
{
    QStringList lines;
    for (int row = 0; row < dialog.m_listIds->count(); ++row)
        lines << dialog.m_listIds->item(row)->text();
    return lines;
}

// One started application for the whole program: creating the frame holds the splash a second.
class OtherIdTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetMessageBoxHook([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        s_folder = new test_support::ProgramFolder;
        s_folder->AddLanguage(1033);
        s_app = new test_support::StartedApp(s_folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        delete s_folder;
        SetMessageBoxHook({});
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        frame->OnCloseData();
        ClearRecordingStores();
        g_nDeviceType = 0;
        Downloaded();
        messages = std::make_unique<MessageRecorder>();
    }
    void TearDown() override
    {
        messages.reset();
        frame->OnCloseData();
        ClearRecordingStores();
        g_nDeviceType = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The frame's flags after a download: its commands are enabled.
    void Downloaded()
    {
        frame->m_bNoOtherIds = 0;
        frame->m_bNoData = 0;
    }

    // Runs the frame's command with act on the open dialog.
    void RunOtherId(std::function<void(COtherIDSelect&)> act)
    {
        bool acted = false;
        WhenOpen<COtherIDSelect>([&](COtherIDSelect& dialog) {
            acted = true;
            act(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        frame->OnCommand(cmd::ID_OPEN_OTHER_ID);
        EXPECT_TRUE(acted) << "the dialog did not open";
    }

    // Chooses the line of the ID and presses Done.
    void ChooseId(int id)
    {
        RunOtherId([id](COtherIDSelect& dialog) {
            const QList<QListWidgetItem*> items
                = dialog.m_listIds->findItems(QStringLiteral("ID %1 ").arg(id, 3), Qt::MatchStartsWith);
            ASSERT_EQ(items.size(), 1) << "no line of ID " << id;
            dialog.m_listIds->setCurrentItem(items.first());
            ClickButton(&dialog, IDOK);
            EXPECT_FALSE(dialog.isVisible()) << "Done ends the dialog";
        });
    }

    CMainFrame* frame = nullptr;
    std::unique_ptr<MessageRecorder> messages;

    static inline test_support::ProgramFolder* s_folder = nullptr;
    static inline test_support::StartedApp* s_app = nullptr;
};

TEST_F(OtherIdTest, ListsEveryIdWithSamplesInIdOrder)
{
    GiveSamples(17, 2);
    GiveSamples(3, 12);
    GiveSamples(128, 1);
    QStringList lines;
    RunOtherId([&](COtherIDSelect& dialog) { lines = ListLines(dialog); });
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("ID   3     total         12 Groups"),
            QStringLiteral("ID  17     total          2 Groups"),
            QStringLiteral("ID 128     total          1 Groups") }));
}

struct ChoiceCase {
    const char* what;
    int deviceType;
    bool infoStored; // stored with Patient Info in this run
    bool recordStored; // in the store, from this run or an earlier one
    int modeBefore;
    std::vector<int> expectedSpO2;
    int modeAfter;
    bool tableOpened; // otherwise the trend view
};

TEST_F(OtherIdTest, ChosenIdBecomesTheCurrentRecording)
{
    const ChoiceCase cases[] = {
        { "stored order, record of this run, from trend", 2, true, true, 1, { 1, 2, 3, 4 }, 1, false },
        { "reversed, record of an earlier run, from table", 4, false, true, 2, { 4, 3, 2, 1 }, 2, true },
        { "reversed type 1, from the analysis page", 1, true, true, 3, { 4, 3, 2, 1 }, 1, false },
        { "stored order, no record, nothing shown before", 0, false, false, 0, { 1, 2, 3, 4 }, 1, false },
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        frame->OnCloseData();
        ClearRecordingStores();
        Downloaded();
        GiveSamples(9, 2);
        GiveSamples(40, 4);
        if (c.recordStored)
            ASSERT_EQ(WritePatientRecord(39, StoredPatient(40, QStringLiteral("Moreau"))), 1);
        else if (auto key = platform::RegistryKey::Open(platform::kPatientKey))
            key->DeleteValue("39");
        g_IdState[39].infoStored = c.infoStored ? 1 : 0;
        // Something else is shown first: ID 9 in the mode of the case.
        g_nDeviceType = c.deviceType;
        ChooseId(9);
        if (c.modeBefore == 0) {
            frame->OnCloseData();
            Downloaded();
        } else
            frame->OnCommand(c.modeBefore == 1 ? cmd::ID_MODE_TREND
                    : c.modeBefore == 2        ? cmd::ID_MODE_TABLE
                                               : cmd::ID_MODE_ANALYSIS);
        ASSERT_EQ(frame->m_nDisplayMode, c.modeBefore);
        g_strReportTitle = QStringLiteral("Kept title");
        g_nCurPage = 3;
        g_nTableRowIndex = 75;

        ChooseId(40);

        EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(CurrentSpO2Values(), c.expectedSpO2);
        EXPECT_EQ(g_CurPatient.id, 40);
        if (c.recordStored) {
            const PatientRecord stored = StoredPatient(40, QStringLiteral("Moreau"));
            EXPECT_EQ(std::memcmp(&g_CurPatient, &stored, sizeof stored), 0);
        } else {
            PatientRecord cleared {};
            cleared.id = 40;
            EXPECT_EQ(std::memcmp(&g_CurPatient, &cleared, sizeof cleared), 0);
        }
        EXPECT_EQ(frame->m_nDisplayMode, c.modeAfter);
        EXPECT_EQ(theApp.GetFirstDocTemplate()->GetDocuments().size(), c.tableOpened ? 0u : 1u);
        EXPECT_EQ(theApp.GetLastDocTemplate()->GetDocuments().size(), c.tableOpened ? 1u : 0u);
        EXPECT_EQ(g_nCurPage, 0);
        EXPECT_EQ(g_nTableRowIndex, 0);
        EXPECT_EQ(g_strReportTitle, QStringLiteral("Kept title"));
        EXPECT_EQ(g_nIdSampleCount[39], 4) << "the device store is only read";
        EXPECT_EQ(g_IdState[39].infoStored, c.infoStored ? 1 : 0);
    }
}

TEST_F(OtherIdTest, ARecordOfAnEarlierRunSurvivesSaveDataAfterTheChoice)
{
    // "Bob" was stored for ID 3 before this run: nothing of this run marks it.
    const PatientRecord bob = StoredPatient(3, QStringLiteral("Bob"));
    ASSERT_EQ(WritePatientRecord(2, bob), 1);
    ASSERT_EQ(g_IdState[2].infoStored, 0);
    GiveSamples(3, 5);
    GiveSamples(4, 5);
    ChooseId(4);
    ChooseId(3);
    EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Bob"));

    SetFileDialogHook([](const FileDialogRequest&) { return std::optional<QString> {}; });
    frame->OnSaveData(); // cancelled: the closing step stores the record shown
    SetFileDialogHook({});
    PatientRecord stored {};
    ASSERT_EQ(ReadPatientRecord(2, stored), 1);
    EXPECT_EQ(std::memcmp(&stored, &bob, sizeof bob), 0);
    EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(OtherIdTest, ARecordOfThisRunThatCannotBeReadIsReported)
{
    GiveSamples(6, 2);
    ASSERT_EQ(WritePatientRecord(5, StoredPatient(6, QStringLiteral("Lost"))), 1);
    g_IdState[5].infoStored = 1;
    ASSERT_TRUE(platform::DeleteRegistryKey(platform::kPatientKey));
    ChooseId(6);
    ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
    EXPECT_EQ(messages->texts, QStringList { QStringLiteral("Get patient info error!") });
    PatientRecord empty {};
    empty.id = 6;
    EXPECT_EQ(std::memcmp(&g_CurPatient, &empty, sizeof empty), 0);
    EXPECT_EQ(g_nSampleCount, 2) << "the samples are taken all the same";
}

TEST_F(OtherIdTest, DoneWithoutALineAsksForOneAndCancelChangesNothing)
{
    GiveSamples(5, 3);
    GiveSamples(6, 2);
    ChooseId(5);
    ASSERT_EQ(frame->m_nDisplayMode, 1);
    const std::vector<int> before = CurrentSpO2Values();
    SetFieldText(g_CurPatient.name, QStringLiteral("Keep"));

    RunOtherId([](COtherIDSelect& dialog) {
        dialog.m_listIds->clearSelection();
        ClickButton(&dialog, IDOK);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        dialog.m_listIds->setCurrentRow(1);
        ClickButton(&dialog, IDCANCEL);
    });

    EXPECT_EQ(messages->texts, QStringList { QStringLiteral("Please select patient ID") });
    EXPECT_EQ(CurrentSpO2Values(), before);
    EXPECT_EQ(g_CurPatient.id, 5);
    EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Keep"));
}

// ID 128, the last index of the device store, with more samples announced than the current
// recording holds.
TEST_F(OtherIdTest, LastIdIsTakenAndACountAboveTheStoreCapacityIsCut)
{
    GiveSamples(128, kMaxSamples);
    g_nIdSampleCount[127] = kMaxSamples + 1;
    ChooseId(128);
    ASSERT_EQ(g_nSampleCount, kMaxSamples);
    EXPECT_EQ(g_CurPatient.id, 128);
    EXPECT_EQ(g_Samples[0].spo2, 1);
    EXPECT_EQ(g_Samples[kMaxSamples - 1].spo2, static_cast<std::uint8_t>(kMaxSamples));
}

} // namespace
