#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/progress.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/test_startup_support.h"
#include "files/recording_files.h"
#include "files/spreadsheet_export.h"
#include "platform/registry.h"
#include "platform/spreadsheet_automation.h"
#include "support/file_contents.h"
#include "support_recordings.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace files_test;
using platform::SpreadsheetRange;

namespace {

using test_support::ReadAll;

void SetUnitSetup(int value)
{
    ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    ASSERT_EQ(WriteSetting("UnitSetup", QString::number(value)), 1);
}

PatientRecord Patient()
{
    PatientRecord patient {};
    patient.id = 5;
    SetFieldText(patient.name, QStringLiteral("Smith"));
    patient.gender = 1;
    patient.age = 40;
    patient.height = 65;
    patient.weight = 150;
    patient.unitSystem = 0;
    return patient;
}

// A sample of 5 January 2009, 08:05:03: single digits everywhere.
SampleRecord EarlyMorningSample()
{
    SampleRecord sample = MakeSample(5, 3, 88, 105);
    sample.year = 9, sample.month = 1, sample.day = 5, sample.hour = 8, sample.minute = 5;
    return sample;
}

// Every cell of the range as "row,column=text" lines, row by row.
QStringList AllCells(const SpreadsheetRange& cells)
{
    QStringList lines;
    for (int row = 1; row <= cells.LastRow(); ++row) {
        for (const auto& [column, text] : cells.RowCells(row))
            lines << QStringLiteral("%1,%2=%3").arg(row).arg(column).arg(QString::fromStdString(text));
    }
    return lines;
}

} // namespace

TEST(SpreadsheetCells, SmallRecordingWithItsPatientInBothUnitSystems)
{
    const std::vector<SampleRecord> samples = { MakeSample(5, 30, 97, 72), EarlyMorningSample() };
    struct Case {
        int unitSetup;
        const char* height;
        const char* weight;
    };
    for (const Case& c : { Case { 0, "65 in", "150 lb" }, Case { 1, "165 cm", "68 kg" } }) {
        SetUnitSetup(c.unitSetup);
        SpreadsheetRange cells;
        int steps = 0;
        PutRecordingCells(cells, Patient(), samples.data(), 2, [&steps] { ++steps; });
        const QStringList expected = {
            "1,1=PatId",
            "1,2=Name :",
            "1,3=Gender : ",
            "1,4=Age : ",
            "1,5=Height : ",
            "1,6=Weight : ",
            "2,1=5",
            "2,2=Smith",
            "2,3=female",
            "2,4=40",
            QStringLiteral("2,5=") + c.height,
            QStringLiteral("2,6=") + c.weight,
            "4,1=Num",
            "4,2=Date",
            "4,3=Time",
            "4,4=SpO2",
            "4,5=PR",
            "5,1=1",
            "5,2=07/21/10",
            "5,3=10:20:30",
            "5,4=97",
            "5,5=72",
            "6,1=2",
            "6,2=01/05/9",
            "6,3=8:5:3",
            "6,4=88",
            "6,5=105",
        };
        EXPECT_EQ(AllCells(cells), expected) << c.unitSetup;
        EXPECT_EQ(cells.ColumnWidth(), 10.0);
        EXPECT_EQ(steps, 2);
    }
}

TEST(SpreadsheetCells, GenderAndNameOfThePatient)
{
    struct Case {
        int gender;
        const char* text;
    };
    for (const Case& c :
        { Case { 0, "male" }, Case { 1, "female" }, Case { -1, "female" }, Case { 7, "female" } }) {
        PatientRecord patient = Patient();
        patient.gender = c.gender;
        SpreadsheetRange cells;
        PutPatientCells(cells, patient);
        EXPECT_EQ(cells.Item(2, 3), QString::fromLatin1(c.text)) << c.gender;
    }
    // A name that fills its field has no closing zero: all 30 units, nothing after them.
    PatientRecord patient = Patient();
    for (char16_t& unit : patient.name)
        unit = u'N';
    patient.gender = 0x41; // the field after the name
    SpreadsheetRange cells;
    PutPatientCells(cells, patient);
    EXPECT_EQ(cells.Item(2, 2), QString(30, QLatin1Char('N')));
}

TEST(SpreadsheetCells, ColumnBlocksOf65532Samples)
{
    struct Headings {
        int count;
        int groups;
    };
    const Headings headings[]
        = { { 0, 1 }, { 65531, 1 }, { 65532, 2 }, { 65533, 2 }, { 262129, 5 }, { kMaxSamples, 8 } };
    for (const Headings& h : headings) {
        SpreadsheetRange cells;
        PutHeadingCells(cells, h.count);
        for (int group = 0; group <= 8; ++group) {
            const bool expected = group < h.groups;
            EXPECT_EQ(cells.Item(4, 6 * group + 1), expected ? "Num" : "") << h.count << " group " << group;
            EXPECT_EQ(cells.Item(4, 6 * group + 5), expected ? "PR" : "") << h.count << " group " << group;
            EXPECT_EQ(cells.Item(4, 6 * group + 6), "") << h.count << " group " << group;
        }
    }

    struct Place {
        int index;
        int row;
        int column;
    };
    const Place places[] = {
        { 0, 5, 1 }, { 65531, 65536, 1 }, // the last row of a sheet
        { 65532, 5, 7 }, // G
        { 262128, 5, 25 }, // Y
        { kMaxSamples - 1, 59680, 43 }, // AQ, its PR in AU
    };
    const SampleRecord sample = EarlyMorningSample();
    for (const Place& p : places) {
        SpreadsheetRange cells;
        PutSampleCells(cells, sample, p.index);
        ASSERT_EQ(cells.LastRow(), p.row) << p.index;
        EXPECT_EQ(AllCells(cells),
            (QStringList { QStringLiteral("%1,%2=%3").arg(p.row).arg(p.column).arg(p.index + 1),
                QStringLiteral("%1,%2=01/05/9").arg(p.row).arg(p.column + 1),
                QStringLiteral("%1,%2=8:5:3").arg(p.row).arg(p.column + 2),
                QStringLiteral("%1,%2=88").arg(p.row).arg(p.column + 3),
                QStringLiteral("%1,%2=105").arg(p.row).arg(p.column + 4) }))
            << p.index;
    }
}

TEST(SpreadsheetCells, DateAndTimeTexts)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        { 10, 7, 21, 8, 5, 3, "07/21/10", "8:5:3" }, { 9, 1, 5, 0, 0, 0, "01/05/9", "0:0:0" },
        { 0, 12, 31, 23, 59, 59, "12/31/0", "23:59:59" },
        { 255, 255, 255, 255, 255, 255, "255/255/255", "255:255:255" }, // stored bytes are shown as they are
    };
    for (const Case& c : cases) {
        SampleRecord sample {};
        sample.year = static_cast<std::uint8_t>(c.year), sample.month = static_cast<std::uint8_t>(c.month);
        sample.day = static_cast<std::uint8_t>(c.day), sample.hour = static_cast<std::uint8_t>(c.hour);
        sample.minute = static_cast<std::uint8_t>(c.minute),
        sample.second = static_cast<std::uint8_t>(c.second);
        EXPECT_EQ(SheetDateText(sample), QString::fromLatin1(c.date));
        EXPECT_EQ(SheetTimeText(sample), QString::fromLatin1(c.time));
    }
}

namespace {

// The export on the started frame, with the message boxes and the progress pop-up they saw.
class SpreadsheetExportTest : public test_support::StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(folder.isValid());
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            progressShown = frame->m_pProgressDlg && frame->m_pProgressDlg->isVisible();
            if (progressShown)
                frame->m_pProgressDlg->m_progress->GetRange(progressLower, progressUpper);
            return QMessageBox::Ok;
        });
        const std::vector<SampleRecord> samples = { MakeSample(5, 30, 97, 72), EarlyMorningSample() };
        std::copy(samples.begin(), samples.end(), g_Samples);
        g_nSampleCount = 2;
        g_CurPatient = Patient();
        SetUnitSetup(1);
    }
    void TearDown() override
    {
        MessageRecorder* recorder = s_messages;
        SetMessageBoxHook([recorder](const QString& text, QMessageBox::StandardButtons) {
            recorder->texts.append(text);
            return QMessageBox::Ok;
        });
        ClearRecordingStores();
    }

    using MessageRecorder = test_support::MessageRecorder;

    CMainFrame* frame = nullptr;
    QTemporaryDir folder;
    QStringList messages;
    bool progressShown = false;
    int progressLower = -1;
    int progressUpper = -1;
};

} // namespace

TEST_F(SpreadsheetExportTest, WithoutTheSpreadsheetApplicationNothingIsWritten)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()));
    const QString chosen = folder.filePath(QStringLiteral("r.xls"));

    const bool exported = SpreadsheetExport(frame->m_pProgressDlg, chosen);

    qputenv("PATH", path);
    EXPECT_FALSE(exported);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Create Excel service failed !") });
    EXPECT_TRUE(progressShown); // the message comes before the pop-up goes
    EXPECT_EQ(progressLower, 0);
    EXPECT_EQ(progressUpper, 2);
    EXPECT_EQ(frame->m_pProgressDlg, nullptr);
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(SpreadsheetExportTest, WritesAnExcel97WorkbookAtTheChosenPath)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    const QString chosen = folder.filePath(QStringLiteral("ID 5  Name Smith.xls"));
    QFile older(chosen);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older file");
    older.close();

    ASSERT_TRUE(SpreadsheetExport(frame->m_pProgressDlg, chosen));

    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(frame->m_pProgressDlg, nullptr);
    const QByteArray workbook = ReadAll(chosen);
    EXPECT_TRUE(workbook.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    for (const char* text :
        { "PatId", "Smith", "165 cm", "68 kg", "07/21/10", "10:20:30", "01/05/9", "8:5:3" })
        EXPECT_TRUE(workbook.contains(text)) << text;
}
