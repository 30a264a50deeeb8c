#include "app/settings_store.h"
#include "files/text_export.h"
#include "platform/codepage.h"
#include "platform/file_replacement.h"
#include "platform/registry.h"
#include "support_recordings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace files_test;

namespace {

class TextExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
        patient.id = 5;
        SetFieldText(patient.name, QStringLiteral("Smith"));
        patient.gender = 1;
        patient.age = 40;
        patient.height = 65;
        patient.weight = 150;
        patient.unitSystem = 0;
    }
    void TearDown() override { platform::SetCurrentCodePage(platform::kCodePageWestern); }

    static void SetUnitSetup(int value) { ASSERT_EQ(WriteSetting("UnitSetup", QString::number(value)), 1); }

    // Line index (0-based) of a text export, without its CR LF.
    static QByteArray Line(const QByteArray& text, int index)
    {
        return text.split('\n').value(index).chopped(1);
    }

    PatientRecord patient {};
};

TEST_F(TextExportTest, SmallRecordingInBothUnitSystems)
{
    std::vector<SampleRecord> samples = { MakeSample(5, 30, 97, 72), MakeSample(5, 31, 100, 255) };
    samples[1].year = 5, samples[1].month = 1, samples[1].day = 2; // a jump in time is no missing line
    samples[1].hour = 0, samples[1].minute = 0, samples[1].second = 0;
    const QByteArray body = "Date&Time\t\t\t\tSpO2\t\tPR\r\n"
                            "2010/07/21 10:20:30\t\t\t97\t\t72\r\n"
                            "2005/01/02 00:00:00\t\t\t100\t\t255\r\n";
    struct Case {
        int unitSetup;
        QByteArray sizes;
    };
    for (const Case& c : { Case { 0, "65 in\t150 lb" }, Case { 1, "165 cm\t68 kg" } }) {
        SetUnitSetup(c.unitSetup);
        const QByteArray expected = "PatId\tName :\r\n"
                                    "5\tSmith\r\n"
                                    "\r\n"
                                    "Gender : \tAge : \tHeight : \tWeight : \r\n"
                                    "female\t40\t"
            + c.sizes + "\r\n\r\n\r\n" + body;
        EXPECT_EQ(TextExport::Encode(patient, samples.data(), 2), expected) << c.unitSetup;
    }
}

TEST_F(TextExportTest, EmptyRecordingEndsWithTheHeadingLine)
{
    SetUnitSetup(0);
    const QByteArray text = TextExport::Encode(patient, nullptr, 0);
    EXPECT_TRUE(text.startsWith(PatientHeaderBlock(patient)));
    EXPECT_TRUE(text.endsWith("\r\n\r\n\r\nDate&Time\t\t\t\tSpO2\t\tPR\r\n"));
    EXPECT_EQ(text.count('\n'), 8);
}

TEST_F(TextExportTest, HeaderShowsStoredSizesInTheUnitsInForce)
{
    struct Case {
        int unitSystem;
        int unitSetup;
        float height;
        float weight;
        QByteArray expected;
    };
    const Case cases[] = {
        { 1, 1, 180, 68, "180 cm\t68 kg" }, { 1, 0, 180, 68, "71 in\t150 lb" },
        { 0, 1, 65, 150, "165 cm\t68 kg" }, { 0, 0, 64.5f, 150.5f, "65 in\t151 lb" }, // halves away from zero
    };
    for (const Case& c : cases) {
        SetUnitSetup(c.unitSetup);
        patient.unitSystem = c.unitSystem;
        patient.height = c.height;
        patient.weight = c.weight;
        EXPECT_EQ(Line(PatientHeaderBlock(patient), 4), "female\t40\t" + c.expected)
            << c.expected.constData();
    }
}

TEST_F(TextExportTest, NameAndGenderLinesFollowTheRecord)
{
    SetUnitSetup(0);
    struct Case {
        QString name;
        int gender;
        int codePage;
        QByteArray nameLine;
        QByteArray genderWord;
    };
    const QString full(30, QChar(u'N'));
    const Case cases[] = {
        { full, 0, platform::kCodePageWestern, "5\t" + full.toLatin1(), "male" },
        { QStringLiteral("Zoë"), -1, platform::kCodePageWestern, "5\tZo\xEB", "female" },
        { QStringLiteral("王"), 2, platform::kCodePageChinese, "5\t\xCD\xF5", "female" },
        { QStringLiteral("王 Li"), 0, platform::kCodePageWestern, "5\t? Li", "male" },
    };
    for (const Case& c : cases) {
        platform::SetCurrentCodePage(c.codePage);
        SetFieldText(patient.name, c.name);
        patient.gender = c.gender;
        const QByteArray block = PatientHeaderBlock(patient);
        EXPECT_EQ(Line(block, 1), c.nameLine) << c.name.toStdString();
        EXPECT_TRUE(Line(block, 4).startsWith(c.genderWord + '\t')) << c.name.toStdString();
        EXPECT_EQ(block.count("\r\n"), 7) << c.name.toStdString();
    }
}

// The sample lines are written by hand: every byte value of every field prints as the C library's
// "2%03d/%02d/%02d %02d:%02d:%02d\t\t\t%d\t\t%d\r\n" prints it.
TEST_F(TextExportTest, SampleLinesPrintEveryByteValueAsPrintfDoes)
{
    std::vector<SampleRecord> samples(256);
    QByteArray expected;
    for (int value = 0; value < 256; ++value) {
        SampleRecord& sample = samples[static_cast<std::size_t>(value)];
        const auto b = static_cast<std::uint8_t>(value);
        const auto c = static_cast<std::uint8_t>(255 - value);
        sample.year = b, sample.month = c, sample.day = b, sample.hour = c, sample.minute = b;
        sample.second = c, sample.spo2 = b, sample.pulseRate = c;
        char line[64];
        const int length = std::snprintf(
            line, sizeof line, "2%03d/%02d/%02d %02d:%02d:%02d\t\t\t%d\t\t%d\r\n", b, c, b, c, b, c, b, c);
        expected.append(line, length);
    }
    QByteArray lines;
    TextExport::AppendSampleLines(lines, samples.data(), 256);
    EXPECT_EQ(lines, expected);
}

// Written piece by piece, the export of a long recording is the same bytes, across every boundary.
TEST_F(TextExportTest, FileWrittenInPiecesHoldsTheWholeExport)
{
    SetUnitSetup(0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int count : { 0, TextExport::kLinesPerPiece, 2 * TextExport::kLinesPerPiece + 1 }) {
        const std::vector<SampleRecord> samples = MakeRecording(5, count);
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        platform::FileReplacement file(path);
        ASSERT_TRUE(TextExport::Write(file, patient, samples.data(), count)) << count;
        ASSERT_TRUE(file.Commit()) << count;
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), TextExport::Encode(patient, samples.data(), count)) << count;
    }
}

} // namespace
