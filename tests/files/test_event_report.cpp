// The event report: the exact bytes of a small recording with one event per channel, the file
// dialog it asks for, the extensions it accepts, a file that cannot be written and the analysis
// it renews on every run.
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/test_startup_support.h"
#include "files/event_report.h"
#include "files/file_dialog.h"
#include "support/file_contents.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace test_support;

namespace {

using test_support::ReadAll;

// Sample i of a recording of ID 5 stored at 21 July 2010 10:20:30 plus i seconds.
SampleRecord TimedSample(int i, std::uint8_t spo2, std::uint8_t pulseRate)
{
    const int seconds = 30 + i;
    SampleRecord sample;
    sample.id = 5;
    sample.year = 10, sample.month = 7, sample.day = 21;
    sample.hour = static_cast<std::uint8_t>(10 + seconds / 3600);
    sample.minute = static_cast<std::uint8_t>(20 + seconds / 60 % 60);
    sample.second = static_cast<std::uint8_t>(seconds % 60);
    sample.spo2 = spo2;
    sample.pulseRate = pulseRate;
    return sample;
}

// 40 samples: SpO2 falls from 97 to 92 at sample 5 and stays at 90 to 92 through sample 14 (an event
// of 10 samples; sample 10 onwards is stored a minute later, a gap in the recording); the pulse falls
// from 72 to 64 at sample 32 and stays there to the last sample (an event of 8 samples).
std::vector<SampleRecord> RecordingWithOneEventEach()
{
    std::vector<SampleRecord> samples;
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t spo2 = i < 5 || i > 14 ? 97 : static_cast<std::uint8_t>(i < 8 ? 92 : 90);
        const std::uint8_t pulse = i < 32 ? 72 : static_cast<std::uint8_t>(i == 35 ? 66 : 64);
        samples.push_back(TimedSample(i >= 10 ? i + 60 : i, spo2, pulse));
    }
    return samples;
}

constexpr const char* kHeader = "PatId\tName :\r\n"
                                "5\tSmith\r\n"
                                "\r\n"
                                "Gender : \tAge : \tHeight : \tWeight : \r\n"
                                "female\t40\t65 in\t150 lb\r\n"
                                "\r\n"
                                "\r\n";
constexpr const char* kHeading = "Start Date&Time\t\tEnd Date&Time\t\tKeep Count\tMax Value\tMin Value\r\n";

QByteArray ExpectedReport(const QByteArray& spo2Lines, const QByteArray& pulseLines)
{
    return QByteArray(kHeader) + "SpO2 Event\r\n" + kHeading + spo2Lines + "\r\n\r\nPR Event\r\n" + kHeading
        + pulseLines;
}

// One started application for the whole program: creating the frame holds the splash a second.
class EventReportTest : public StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        frame->OnCloseData();
        ClearRecordingStores();
        s_messages->texts.clear();
        ASSERT_EQ(WriteSetting(QStringLiteral("UnitSetup"), QStringLiteral("0")), 1);
        ASSERT_EQ(WriteSetting(QStringLiteral("DesaturationsEvent"), QStringLiteral("4")), 1);
        ASSERT_EQ(WriteSetting(QStringLiteral("PulseEvent"), QStringLiteral("6")), 1);
        g_CurPatient = {};
        g_CurPatient.id = 5;
        SetFieldText(g_CurPatient.name, QStringLiteral("Smith"));
        g_CurPatient.gender = 1;
        g_CurPatient.age = 40;
        g_CurPatient.height = 65;
        g_CurPatient.weight = 150;
        SetFileDialogHook([this](const FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        frame->OnCloseData();
        ClearRecordingStores();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    void LoadRecording(const std::vector<SampleRecord>& samples)
    {
        std::copy(samples.begin(), samples.end(), g_Samples);
        g_nSampleCount = static_cast<int>(samples.size());
        frame->m_bNoData = 0;
    }

    QString PathIn(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    const QStringList& Messages() const { return s_messages->texts; }

    CMainFrame* frame = nullptr;
    QTemporaryDir folder;
    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;
};

TEST_F(EventReportTest, CommandWritesBothEventListsBelowThePatientHeader)
{
    LoadRecording(RecordingWithOneEventEach());
    answer = PathIn(QStringLiteral("report.txt"));

    frame->OnCommand(cmd::ID_EVENT_REPORT);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests[0].fileName, QStringLiteral("ID 5  Name Event Smith"));
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(requests[0].nameFilters, QStringList { QStringLiteral("Data file(*.txt)") });
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    // The SpO2 event ends at the stored time of its tenth sample, past the gap; the pulse event
    // ends at the recording's last sample.
    EXPECT_EQ(ReadAll(*answer),
        ExpectedReport("2010/07/21-10:20:35\t2010/07/21-10:21:44\t10\t\t92\t\t90\r\n",
            "2010/07/21-10:22:02\t2010/07/21-10:22:09\t8\t\t66\t\t64\r\n"));
}

TEST_F(EventReportTest, RecordingWithoutEventsHasTitlesAndHeadingsOnly)
{
    std::vector<SampleRecord> flat;
    for (int i = 0; i < 30; ++i)
        flat.push_back(TimedSample(i, 97, 72));
    LoadRecording(flat);
    answer = PathIn(QStringLiteral("flat.txt"));

    frame->OnEventReport();

    EXPECT_EQ(ReadAll(*answer), ExpectedReport({}, {}));
}

TEST_F(EventReportTest, RunsTwiceAlikeAndFollowsTheEventDepths)
{
    LoadRecording(RecordingWithOneEventEach());
    answer = PathIn(QStringLiteral("first.txt"));
    frame->OnEventReport();
    const QByteArray first = ReadAll(*answer);
    answer = PathIn(QStringLiteral("second.txt"));
    frame->OnEventReport();
    EXPECT_EQ(ReadAll(*answer), first);

    // Deeper than either fall: no event is listed any more.
    ASSERT_EQ(WriteSetting(QStringLiteral("DesaturationsEvent"), QStringLiteral("6")), 1);
    ASSERT_EQ(WriteSetting(QStringLiteral("PulseEvent"), QStringLiteral("9")), 1);
    answer = PathIn(QStringLiteral("deeper.txt"));
    frame->OnEventReport();
    EXPECT_EQ(ReadAll(*answer), ExpectedReport({}, {}));
}

TEST_F(EventReportTest, OnlyTheExactExtensionTxtIsWrittenAndTheAnalysisRunsAnyway)
{
    struct Case {
        std::optional<QString> name; // nothing: the dialog is cancelled
        bool written;
    };
    const Case cases[] = {
        { QStringLiteral("r.txt"), true },
        { QStringLiteral("r.TXT"), false },
        { QStringLiteral("r.csv"), false },
        { QStringLiteral("r"), false },
        { std::nullopt, false },
    };
    LoadRecording(RecordingWithOneEventEach());
    for (const Case& c : cases) {
        const QString what = c.name.value_or(QStringLiteral("(cancelled)"));
        frame->FreeEventLists();
        answer = c.name ? std::optional(PathIn(*c.name)) : std::nullopt;

        frame->OnEventReport();

        EXPECT_NE(frame->m_pSpO2Events, nullptr) << what.toStdString();
        EXPECT_TRUE(Messages().isEmpty()) << what.toStdString();
        if (c.name) {
            EXPECT_EQ(QFile::exists(PathIn(*c.name)), c.written) << what.toStdString();
        }
    }
}

TEST_F(EventReportTest, FileThatCannotBeCreatedIsReported)
{
    LoadRecording(RecordingWithOneEventEach());
    answer = PathIn(QStringLiteral("no-such-folder/r.txt"));

    frame->OnEventReport();

    EXPECT_EQ(Messages(), QStringList { QStringLiteral("Can't create the file") });
    EXPECT_FALSE(QFile::exists(*answer));
}

TEST_F(EventReportTest, ExistingFileIsReplacedWhole)
{
    LoadRecording(RecordingWithOneEventEach());
    answer = PathIn(QStringLiteral("old.txt"));
    {
        QFile old(*answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
    }

    frame->OnEventReport();

    const QByteArray text = ReadAll(*answer);
    EXPECT_TRUE(text.startsWith(kHeader));
    EXPECT_TRUE(text.endsWith("\t8\t\t66\t\t64\r\n"));
}

TEST(EventReportName, EmptyPatientNameEndsWithTheBlankAfterEvent)
{
    PatientRecord patient {};
    patient.id = 12;
    EXPECT_EQ(EventReportDefaultName(patient), QStringLiteral("ID 12  Name Event "));
}

// Lists that do not fit the recording (a stale analysis): an event starting outside it is left
// out, one running past its end stops at the last sample.
TEST(EventReportText, EventsOutsideTheRecordingDoNotReadPastIt)
{
    const std::vector<SampleRecord> samples { TimedSample(0, 97, 72), TimedSample(1, 90, 72),
        TimedSample(2, 90, 72) };
    EventNode outside { 3, 10, 90, 90, 7, nullptr, nullptr };
    EventNode pastTheEnd { 1, 50, 90, 90, 7, &outside, nullptr };
    EventNode negative { -1, 2, 90, 90, 7, nullptr, nullptr };
    PatientRecord patient {};
    const QByteArray text = EncodeEventReport(patient, samples.data(), 3, &pastTheEnd, &negative);
    EXPECT_TRUE(text.endsWith(QByteArray("SpO2 Event\r\n") + kHeading
        + "2010/07/21-10:20:31\t2010/07/21-10:20:32\t50\t\t90\t\t90\r\n\r\n\r\nPR Event\r\n" + kHeading))
        << text.toStdString();
}

} // namespace
