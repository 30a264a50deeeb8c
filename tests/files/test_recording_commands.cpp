#include "app/document.h"
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/test_startup_support.h"
#include "files/file_dialog.h"
#include "files/recording_files.h"
#include "files/saved_recording.h"
#include "files/text_export.h"
#include "platform/registry.h"
#include "support/file_contents.h"
#include "support/file_size_limit.h"
#include "support_recordings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

using namespace test_support;
using namespace files_test;

namespace {

using test_support::ReadAll;
using test_support::WriteAll;

PatientRecord Patient(int id, const QString& name)
{
    PatientRecord patient {};
    patient.id = id;
    SetFieldText(patient.name, name);
    patient.age = 40;
    patient.height = 65;
    patient.weight = 150;
    return patient;
}

void LoadRecording(const std::vector<SampleRecord>& samples)
{
    std::copy(samples.begin(), samples.end(), g_Samples);
    g_nSampleCount = static_cast<int>(samples.size());
}

// One started application for the whole program: creating the frame holds the splash a second.
class RecordingCommandsTest : public StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        frame->OnCloseData();
        ClearRecordingStores();
        g_strReportTitle = QStringLiteral("ReportTitle");
        s_messages->texts.clear();
        SetFileDialogHook([this](const FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        frame->OnCloseData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QString PathIn(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    const QStringList& Messages() const { return s_messages->texts; }

    static std::size_t DocumentCount(CMultiDocTemplate* docTemplate)
    {
        return docTemplate ? docTemplate->GetDocuments().size() : 0;
    }

    static bool PatientStored(int index, PatientRecord* stored = nullptr)
    {
        PatientRecord record {};
        const bool found = ReadPatientRecord(index, record) == 1;
        if (stored)
            *stored = record;
        return found;
    }

    static void ForgetPatient(int index)
    {
        if (auto key = platform::RegistryKey::Open(platform::kPatientKey))
            key->DeleteValue(std::to_string(index));
    }

    // Every stored patient value as it stands in the store, by index.
    static std::map<int, QByteArray> RawPatientRecords()
    {
        std::map<int, QByteArray> records;
        const auto key = platform::RegistryKey::Open(platform::kPatientKey);
        for (int index = 0; key && index < kIdCount; ++index) {
            QByteArray bytes(1024, '\0');
            auto size = static_cast<std::uint32_t>(bytes.size());
            if (key->QueryValue(std::to_string(index), bytes.data(), &size))
                records[index] = bytes.left(static_cast<qsizetype>(size));
        }
        return records;
    }

    static QByteArray RawRecord(const PatientRecord& patient)
    {
        return QByteArray(reinterpret_cast<const char*>(&patient), sizeof patient);
    }

    CMainFrame* frame = nullptr;
    QTemporaryDir folder;
    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;
};

TEST_F(RecordingCommandsTest, OpenedFileBecomesTheCurrentRecordingWithItsPatient)
{
    const std::vector<SampleRecord> samples = MakeRecording(7, 3);
    answer = PathIn(QStringLiteral("seven.dat"));
    WriteAll(*answer,
        SavedRecordingFile::Encode(samples[0].id, samples.data(), 3, QStringLiteral("Night of 21 July")));
    PatientRecord stored = Patient(0, QStringLiteral("Smith"));
    ASSERT_EQ(WritePatientRecord(6, stored), 1);
    g_nCurPage = 4;
    g_nTableRowIndex = 99;

    frame->OnOpenSavedData();

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("dat"));
    EXPECT_EQ(requests[0].nameFilters, QStringList { QStringLiteral("Data file(*.dat)") });
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(g_nSampleCount, 3);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), g_Samples));
    EXPECT_EQ(g_strReportTitle, QStringLiteral("Night of 21 July"));
    EXPECT_EQ(g_CurPatient.id, 7); // a stored id of 0 takes the recording number
    EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Smith"));
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(g_nTableRowIndex, 0);
    EXPECT_EQ(frame->m_bNoData, 0);
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_SAVE_DATA));
}

TEST_F(RecordingCommandsTest, OpeningKeepsTheTableAndShowsTrendOtherwise)
{
    const std::vector<SampleRecord> samples = MakeRecording(2, 5);
    answer = PathIn(QStringLiteral("two.dat"));
    WriteAll(*answer, SavedRecordingFile::Encode(samples[0].id, samples.data(), 5, QString()));
    struct Case {
        int modeBefore;
        int modeAfter;
        bool table;
    };
    for (const Case c :
        { Case { 0, 1, false }, Case { 1, 1, false }, Case { 2, 2, true }, Case { 3, 1, false } }) {
        frame->OnCloseData();
        frame->m_nDisplayMode = c.modeBefore;
        frame->OnOpenSavedData();
        EXPECT_EQ(frame->m_nDisplayMode, c.modeAfter) << c.modeBefore;
        EXPECT_EQ(DocumentCount(theApp.GetLastDocTemplate()), c.table ? 1u : 0u) << c.modeBefore;
        EXPECT_EQ(DocumentCount(theApp.GetFirstDocTemplate()), c.table ? 0u : 1u) << c.modeBefore;
    }
}

TEST_F(RecordingCommandsTest, RejectedFileLeavesRecordingAndViewAsTheyWere)
{
    const std::vector<SampleRecord> shown = MakeRecording(3, 4);
    LoadRecording(shown);
    g_CurPatient = Patient(3, QStringLiteral("Shown"));
    frame->OnModeTrend();
    frame->m_bNoData = 0;

    std::vector<SampleRecord> bad = MakeRecording(9, 2);
    bad[1].spo2 = 101;
    const QByteArray badSample = SavedRecordingFile::Encode(bad[0].id, bad.data(), 2, QStringLiteral("Bad"));
    const QByteArray longTitle = SavedRecordingFile::Encode(bad[0].id, bad.data(), 1, QString()).left(16)
        + QByteArray::fromHex("c8") + "abc";
    // Every sample of the largest file is judged: one past the first three days or the last one.
    const auto largestWithBadSample = [](std::size_t at) {
        std::vector<SampleRecord> samples = MakeRecording(9, kMaxSamples);
        samples[at].pulseRate = 29;
        return SavedRecordingFile::Encode(9, samples.data(), kMaxSamples, QString());
    };
    struct Case {
        const char* what;
        QByteArray file;
        QString message;
    };
    const Case cases[] = {
        { "implausible sample", badSample, QStringLiteral("can't open the file") },
        { "truncated", badSample.left(20), QStringLiteral("can't open the file") },
        { "empty", QByteArray(), QStringLiteral("can't open the file") },
        { "title beyond the end", longTitle, QString::fromLatin1(kUnexpectedEndOfFileText) },
        { "largest, bad sample 259,201", largestWithBadSample(259200),
            QStringLiteral("can't open the file") },
        { "largest, bad last sample", largestWithBadSample(kMaxSamples - 1),
            QStringLiteral("can't open the file") },
    };
    for (const Case& c : cases) {
        s_messages->texts.clear();
        answer = PathIn(QStringLiteral("bad.dat"));
        WriteAll(*answer, c.file);
        frame->OnOpenSavedData();
        EXPECT_EQ(Messages(), QStringList { c.message }) << c.what;
        EXPECT_EQ(g_nSampleCount, 4) << c.what;
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), g_Samples)) << c.what;
        EXPECT_TRUE(std::all_of(g_Samples + shown.size(), g_Samples + kMaxSamples,
            [](const SampleRecord& sample) { return sample == SampleRecord {}; }))
            << c.what;
        EXPECT_EQ(g_CurPatient.id, 3) << c.what;
        EXPECT_EQ(g_strReportTitle, QStringLiteral("ReportTitle")) << c.what;
        EXPECT_EQ(DocumentCount(theApp.GetFirstDocTemplate()), 1u) << c.what;
    }

    s_messages->texts.clear();
    answer = PathIn(QStringLiteral("missing.dat"));
    frame->OnOpenSavedData();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("can't open the file") });
    answer = folder.path(); // a folder is no saved recording
    frame->OnOpenSavedData();
    EXPECT_EQ(Messages().size(), 2);
    EXPECT_EQ(g_nSampleCount, 4);
}

TEST_F(RecordingCommandsTest, CancelledOpenChangesNothing)
{
    LoadRecording(MakeRecording(3, 4));
    frame->OnOpenSavedData();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(g_nSampleCount, 4);
    EXPECT_EQ(frame->m_bNoData, 1);
    EXPECT_EQ(frame->m_nDisplayMode, 0);
}

TEST_F(RecordingCommandsTest, OpeningStartsFromAnEmptyPatientWhenNoneIsStored)
{
    PatientRecord empty {};
    g_CurPatient = Patient(5, QStringLiteral("Smith"));
    const std::vector<SampleRecord> samples = MakeRecording(5, 2);
    answer = PathIn(QStringLiteral("zero.dat"));
    QByteArray file = SavedRecordingFile::Encode(samples[0].id, samples.data(), 2, QString());
    file[0] = 0; // no recording number: no record is looked for
    WriteAll(*answer, file);
    frame->OnOpenSavedData();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(std::memcmp(&g_CurPatient, &empty, sizeof empty), 0) << "nothing of Smith stays";
    EXPECT_EQ(g_nSampleCount, 2);

    g_CurPatient = Patient(5, QStringLiteral("Smith"));
    ForgetPatient(99);
    file[0] = 100;
    WriteAll(*answer, file);
    frame->OnOpenSavedData();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("Get patient info error!") });
    empty.id = 100;
    EXPECT_EQ(std::memcmp(&g_CurPatient, &empty, sizeof empty), 0) << "nothing of Smith stays";
    EXPECT_EQ(frame->m_bNoData, 0); // the load goes on
    EXPECT_EQ(frame->m_nDisplayMode, 1);
}

TEST_F(RecordingCommandsTest, SaveDialogOffersTheRecordingsNameAndTheThreeKinds)
{
    g_CurPatient = Patient(5, QString(30, QChar(u'N')));
    frame->OnSaveData();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests[0].fileName, QStringLiteral("ID 5  Name ") + QString(30, QChar(u'N')));
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("dat"));
    EXPECT_EQ(requests[0].nameFilters,
        (QStringList { QStringLiteral("(*.dat)"), QStringLiteral("(*.txt)"), QStringLiteral("(*.xls)") }));
}

TEST_F(RecordingCommandsTest, SaveDataWritesTheKindItsExtensionNames)
{
    const std::vector<SampleRecord> samples = MakeRecording(12, 3);
    struct Case {
        const char* name; // nullptr: the dialog is cancelled
        QByteArray (*expected)(const std::vector<SampleRecord>&);
        QStringList messages;
        bool patientStored;
    };
    const auto savedFile = [](const std::vector<SampleRecord>& s) {
        return SavedRecordingFile::Encode(
            s[0].id, s.data(), static_cast<int>(s.size()), QStringLiteral("Saved title"));
    };
    const auto textFile = [](const std::vector<SampleRecord>& s) {
        return TextExport::Encode(g_CurPatient, s.data(), static_cast<int>(s.size()));
    };
    const Case cases[] = {
        { "r.dat", savedFile, {}, true },
        { "r.txt", textFile, {}, true },
        // No spreadsheet program on the search path: the workbook export fails and ends the command.
        { "r.xls", nullptr, { QStringLiteral("Create Excel service failed !") }, false },
        { "r.DAT", nullptr, {}, true },
        { "r.Txt", nullptr, {}, true },
        { "r.csv", nullptr, {}, true },
        { "r", nullptr, {}, true },
        { nullptr, nullptr, {}, true },
    };
    for (const Case& c : cases) {
        const QString what = c.name ? QString::fromLatin1(c.name) : QStringLiteral("cancelled");
        LoadRecording(samples);
        g_strReportTitle = QStringLiteral("Saved title");
        g_CurPatient = Patient(12, QStringLiteral("Saver"));
        ForgetPatient(11);
        g_IdState[11].infoStored = 0;
        s_messages->texts.clear();
        answer = c.name ? std::optional<QString>(PathIn(what)) : std::nullopt;

        const QByteArray searchPath = qgetenv("PATH");
        const QTemporaryDir emptyFolder;
        if (what.endsWith(QLatin1String(".xls")))
            qputenv("PATH", emptyFolder.path().toLocal8Bit());
        frame->OnSaveData();
        qputenv("PATH", searchPath);

        EXPECT_EQ(Messages(), c.messages) << what.toStdString();
        if (answer) {
            EXPECT_EQ(QFile::exists(*answer), c.expected != nullptr) << what.toStdString();
        }
        if (c.expected) {
            EXPECT_EQ(ReadAll(*answer), c.expected(samples)) << what.toStdString();
        }
        PatientRecord stored {};
        EXPECT_EQ(PatientStored(11, &stored), c.patientStored) << what.toStdString();
        EXPECT_EQ(g_IdState[11].infoStored, c.patientStored ? 1 : 0) << what.toStdString();
        if (c.patientStored) {
            EXPECT_EQ(std::memcmp(&stored, &g_CurPatient, sizeof stored), 0) << what.toStdString();
        }
    }
}

TEST_F(RecordingCommandsTest, FailedWriteIsReportedAndStoresNothing)
{
    LoadRecording(MakeRecording(4, 2));
    g_CurPatient = Patient(4, QStringLiteral("Nobody"));
    ForgetPatient(3);
    for (const char* name : { "no-such-folder/r.dat", "no-such-folder/r.txt" }) {
        s_messages->texts.clear();
        answer = PathIn(QString::fromLatin1(name));
        frame->OnSaveData();
        EXPECT_EQ(Messages(), QStringList { QStringLiteral("Can't create the file") }) << name;
        EXPECT_FALSE(PatientStored(3)) << name;
        EXPECT_EQ(g_IdState[3].infoStored, 0) << name;
    }
}

// The closing step's write of the patient record fails: the user is told, with the store's file and
// the reason, and the ID is not marked as stored; a record stored before stays whole.
TEST_F(RecordingCommandsTest, FailedPatientStoreIsReportedAndLeavesTheIdUnmarked)
{
    const std::vector<SampleRecord> samples = MakeRecording(4, 2);
    struct Case {
        const char* name; // nullptr: the dialog is cancelled
        bool removeKey; // otherwise the disk takes no more while the command runs
        const char* reason;
    };
    const Case cases[] = {
        { nullptr, false, "disk I/O error" },
        { nullptr, true, "the key SOFTWARE\\tandrel\\patientinfo does not exist" },
        { "r.dat", true, "the key SOFTWARE\\tandrel\\patientinfo does not exist" },
    };
    for (const Case& c : cases) {
        const std::string what
            = std::string(c.name ? c.name : "cancelled") + (c.removeKey ? ", no key" : ", full");
        SCOPED_TRACE(what);
        const PatientRecord before = Patient(4, QStringLiteral("Stored before"));
        ASSERT_EQ(WritePatientRecord(3, before), 1);
        LoadRecording(samples);
        g_CurPatient = Patient(4, QStringLiteral("Not stored"));
        g_IdState[3].infoStored = 0;
        s_messages->texts.clear();
        answer = c.name ? std::optional<QString>(PathIn(QString::fromLatin1(c.name))) : std::nullopt;
        if (c.removeKey) {
            ASSERT_TRUE(platform::DeleteRegistryKey(platform::kPatientKey));
        }
        {
            std::optional<FileSizeLimit> full;
            if (!c.removeKey)
                full.emplace();
            frame->OnSaveData();
        }
        const QString expected = QStringLiteral("The patient information could not be stored in %1: %2.")
                                     .arg(SettingsStoreFile(), QString::fromLatin1(c.reason));
        EXPECT_EQ(Messages(), QStringList { expected });
        EXPECT_EQ(g_IdState[3].infoStored, 0);
        if (c.name) {
            EXPECT_EQ(ReadAll(*answer), SavedRecordingFile::Encode(4, samples.data(), 2, g_strReportTitle))
                << "the file is written before the record";
        }
        if (c.removeKey) {
            ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
        } else {
            EXPECT_EQ(RawPatientRecords().at(3), RawRecord(before))
                << "the stored record is whole and unchanged";
        }
    }
}

TEST_F(RecordingCommandsTest, SavedFileOfAnInvalidRecordingNumberIsKeptButNoPatientIsStored)
{
    for (const std::uint8_t id : { std::uint8_t { 0 }, std::uint8_t { 129 } }) {
        std::vector<SampleRecord> samples = MakeRecording(id, 2);
        LoadRecording(samples);
        g_CurPatient = Patient(1, QStringLiteral("Odd"));
        ForgetPatient(0);
        s_messages->texts.clear();
        answer = PathIn(QStringLiteral("odd.dat"));
        frame->OnSaveData();
        EXPECT_EQ(Messages(), QStringList { QStringLiteral("Patient ID invalidate") }) << int { id };
        EXPECT_EQ(
            ReadAll(*answer), SavedRecordingFile::Encode(samples[0].id, samples.data(), 2, g_strReportTitle))
            << int { id };
        EXPECT_FALSE(PatientStored(0)) << int { id };
    }
}

TEST_F(RecordingCommandsTest, ClosingStepUsesTheFirstSamplesRecordingNumber)
{
    LoadRecording(MakeRecording(20, 2));
    g_CurPatient = Patient(9, QStringLiteral("Header"));
    ForgetPatient(8);
    ForgetPatient(19);
    frame->OnSaveData(); // cancelled
    EXPECT_TRUE(PatientStored(19));
    EXPECT_EQ(g_IdState[19].infoStored, 1);
    EXPECT_FALSE(PatientStored(8));
}

// An empty file opened after another recording: nothing of that recording is read again, Save Data
// files the empty recording under the file's own ID only, and writes that ID into its header.
TEST_F(RecordingCommandsTest, EmptyRecordingIsFiledUnderItsOwnIdOnly)
{
    const PatientRecord smith = Patient(5, QStringLiteral("Smith"));
    ASSERT_EQ(WritePatientRecord(4, smith), 1);
    ForgetPatient(6);
    answer = PathIn(QStringLiteral("smith.dat"));
    const std::vector<SampleRecord> samples = MakeRecording(5, 3);
    WriteAll(*answer, SavedRecordingFile::Encode(5, samples.data(), 3, QString()));
    frame->OnOpenSavedData();
    ASSERT_EQ(g_nSampleCount, 3);
    ASSERT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Smith"));

    const QByteArray emptyFile = QByteArray::fromHex("07"
                                                     "00000000"
                                                     "fffeff00");
    answer = PathIn(QStringLiteral("empty.dat"));
    WriteAll(*answer, emptyFile);
    frame->OnOpenSavedData();
    ASSERT_EQ(g_nSampleCount, 0);
    EXPECT_EQ(g_CurPatient.id, 7);
    EXPECT_EQ(g_Samples[0], SampleRecord {}); // no sample of the recording shown before
    const std::map<int, QByteArray> before = RawPatientRecords();

    answer.reset();
    frame->OnSaveData(); // cancelled: the closing step only
    std::map<int, QByteArray> after = RawPatientRecords();
    EXPECT_EQ(after.at(4), RawRecord(smith));
    ASSERT_TRUE(after.count(6));
    std::int32_t storedId = 0;
    std::memcpy(&storedId, after.at(6).constData(), sizeof storedId);
    EXPECT_EQ(storedId, 7);
    EXPECT_EQ(g_IdState[6].infoStored, 1);
    after.erase(6);
    EXPECT_EQ(after, before); // no other record touched

    answer = PathIn(QStringLiteral("saved-empty.dat"));
    g_strReportTitle.clear();
    frame->OnSaveData();
    EXPECT_EQ(ReadAll(*answer).toHex(), emptyFile.toHex());
    EXPECT_EQ(RawPatientRecords().at(4), RawRecord(smith));
}

// The largest recording the store holds is saved and opened again unchanged; one sample more is
// refused when opened. An 8-bit title too long for a file is cut when read, so the file saved from
// it opens again.
TEST_F(RecordingCommandsTest, EverySavedRecordingOpensAgain)
{
    std::vector<SampleRecord> largest = MakeRecording(9, kMaxSamples);
    for (int i = 0; i < kMaxSamples; ++i) {
        largest[static_cast<std::size_t>(i)].hour = static_cast<std::uint8_t>(i / 3600 % 24);
        largest[static_cast<std::size_t>(i)].minute = static_cast<std::uint8_t>(i / 60 % 60);
        largest[static_cast<std::size_t>(i)].second = static_cast<std::uint8_t>(i % 60);
        largest[static_cast<std::size_t>(i)].spo2 = static_cast<std::uint8_t>(80 + i % 21);
    }
    LoadRecording(largest);
    g_CurPatient = Patient(9, QStringLiteral("Long"));
    answer = PathIn(QStringLiteral("six days.dat"));
    frame->OnSaveData();
    ASSERT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(*answer).size(), 5 + 11 * qint64 { kMaxSamples } + 26);
    ClearRecordingStores();
    frame->OnOpenSavedData();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(g_nSampleCount, kMaxSamples);
    EXPECT_TRUE(std::equal(largest.begin(), largest.end(), g_Samples));

    largest.push_back(largest.back());
    answer = PathIn(QStringLiteral("one too many.dat"));
    WriteAll(*answer, SavedRecordingFile::Encode(9, largest.data(), kMaxSamples + 1, QString()));
    frame->OnOpenSavedData();
    EXPECT_EQ(Messages(), QStringList { QStringLiteral("can't open the file") });
    EXPECT_EQ(g_nSampleCount, kMaxSamples);

    s_messages->texts.clear();
    ASSERT_EQ(WritePatientRecord(2, Patient(3, QStringLiteral("Titled"))), 1);
    const std::vector<SampleRecord> few = MakeRecording(3, 2);
    answer = PathIn(QStringLiteral("long title.dat"));
    WriteAll(*answer,
        SavedRecordingFile::Encode(3, few.data(), 2, QString()).chopped(4) + QByteArray(1, char { 100 })
            + QByteArray(100, 'T'));
    frame->OnOpenSavedData();
    ASSERT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_strReportTitle, QString(60, QLatin1Char('T')));
    answer = PathIn(QStringLiteral("re-saved.dat"));
    frame->OnSaveData();
    g_strReportTitle.clear();
    frame->OnOpenSavedData();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_nSampleCount, 2);
    EXPECT_EQ(g_strReportTitle, QString(60, QLatin1Char('T')));
}

TEST_F(RecordingCommandsTest, OfferedFileNamesHaveNoFolderOrControlCharacters)
{
    struct Case {
        QString name;
        QString offered;
    };
    const Case cases[] = {
        { QStringLiteral("O'Brien/Smith"), QStringLiteral("O'Brien_Smith") },
        { QStringLiteral("..\\..\\x"), QStringLiteral(".._.._x") },
        { QStringLiteral("Tab\tNew\nline\x7f"), QStringLiteral("Tab_New_line_") },
        { QStringLiteral("Zoë: *Müller?"), QStringLiteral("Zoë: *Müller?") },
    };
    for (const Case& c : cases) {
        g_CurPatient = Patient(5, c.name);
        requests.clear();
        frame->OnSaveData();
        frame->OnEventReport();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].fileName, QStringLiteral("ID 5  Name ") + c.offered) << c.name.toStdString();
        EXPECT_EQ(requests[1].fileName, QStringLiteral("ID 5  Name Event ") + c.offered)
            << c.name.toStdString();
    }
}

} // namespace
