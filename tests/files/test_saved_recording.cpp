#include "files/saved_recording.h"
#include "platform/codepage.h"
#include "support_recordings.h"

#include <functional>
#include <gtest/gtest.h>

using namespace files_test;
using Result = SavedRecordingFile::ReadResult;

namespace {

QByteArray Encode(const std::vector<SampleRecord>& samples, const QString& title)
{
    const std::uint8_t recordingId = samples.empty() ? 0 : samples.front().id;
    return SavedRecordingFile::Encode(recordingId, samples.data(), static_cast<int>(samples.size()), title);
}

Result Decode(const QByteArray& file, SavedRecordingFile::Contents& contents)
{
    return SavedRecordingFile::Decode(Bytes(file), contents);
}

Result Decode(const QByteArray& file)
{
    SavedRecordingFile::Contents contents;
    return Decode(file, contents);
}

// A one-sample file with the given sample and title bytes.
QByteArray OneSampleFile(
    const SampleRecord& sample, const QByteArray& title = QByteArray("\xFF\xFE\xFF\x00", 4))
{
    return Encode({ sample }, QString()).left(16) + title;
}

TEST(SavedRecordingFile, WritesHeaderSamplesAndTitleLittleEndian)
{
    SampleRecord first = MakeSample(7, 30, 97, 72, 0x1A5);
    SampleRecord second = MakeSample(9, 31, 100, 255, 0xFFFF);
    first.reserved = 0xEE; // never written
    const QByteArray file = Encode({ first, second }, QStringLiteral("ReportTitle"));

    const QByteArray expected = QByteArray::fromHex("07"
                                                    "02000000"
                                                    "070a07150a141e6148a501"
                                                    "090a07150a141f64ffffff"
                                                    "fffeff0b")
        + QByteArray("R\0e\0p\0o\0r\0t\0T\0i\0t\0l\0e\0", 22);
    EXPECT_EQ(file.toHex(), expected.toHex());
    EXPECT_EQ(file.size(), 5 + 2 * 11 + 26);
}

TEST(SavedRecordingFile, TitleLengthTakesTheLongFormsWhenNeeded)
{
    struct Case {
        qsizetype length;
        QByteArray prefix;
    };
    const Case cases[] = {
        { 0, QByteArray::fromHex("fffeff00") },
        { 254, QByteArray::fromHex("fffefffe") },
        { 255, QByteArray::fromHex("fffeffffff00") },
        { 0xFFFD, QByteArray::fromHex("fffefffffdff") },
        { 0xFFFE,
            QByteArray::fromHex("fffeffffffff"
                                "feff0000") },
    };
    for (const Case& c : cases) {
        const QByteArray bytes = SavedRecordingFile::EncodeArchiveString(QString(c.length, QChar(u'x')));
        EXPECT_EQ(bytes.left(c.prefix.size()).toHex(), c.prefix.toHex()) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + 2 * c.length) << c.length;
    }
}

TEST(SavedRecordingFile, WrittenRecordingsReadBackUnchanged)
{
    struct Case {
        const char* what;
        std::vector<SampleRecord> samples;
        QString title;
    };
    std::vector<SampleRecord> mixedIds = MakeRecording(5, 3);
    mixedIds[1].id = 0;
    mixedIds[2].id = 128;
    const Case cases[] = {
        { "empty recording and title", {}, QString() },
        { "initial title", MakeRecording(1, 1), QStringLiteral("ReportTitle") },
        { "60-character title", MakeRecording(127, 500), QString(60, QChar(u'T')) },
        { "title beyond the 8-bit code pages", MakeRecording(12, 3),
            QStringLiteral("血氧 Übersicht \U0001F600") },
        { "samples of other ids than the first", mixedIds, QStringLiteral("x") },
        { "largest recording a file takes", MakeRecording(3, SavedRecordingFile::kMaxFileSamples),
            QString() },
    };
    for (const Case& c : cases) {
        SavedRecordingFile::Contents contents;
        const QByteArray file = Encode(c.samples, c.title);
        ASSERT_EQ(Decode(file, contents), Result::Accepted) << c.what;
        EXPECT_EQ(contents.recordingId, c.samples.empty() ? 0 : c.samples.front().id) << c.what;
        EXPECT_TRUE(contents.Samples() == c.samples) << c.what;
        EXPECT_EQ(contents.title, c.title) << c.what;
    }
}

TEST(SavedRecordingFile, RejectsFilesOfTheWrongLengthOrWithImplausibleValues)
{
    const SampleRecord good = MakeSample(4, 10);
    const auto with = [&good](const std::function<void(SampleRecord&)>& change) {
        SampleRecord sample = good;
        change(sample);
        return OneSampleFile(sample);
    };
    const QByteArray valid = OneSampleFile(good);
    ASSERT_EQ(Decode(valid), Result::Accepted);

    struct Case {
        const char* what;
        QByteArray file;
    };
    const Case cases[] = {
        { "empty file", QByteArray() },
        { "count cut short", FileHeader(1, 0).left(3) },
        { "header ID 129", QByteArray(1, '\x81') + valid.mid(1) },
        { "count above 518,400", FileHeader(1, 518401) + QByteArray(11 * 518401 + 4, '\0') },
        { "count of 2^32 - 1", FileHeader(1, 0xFFFFFFFF) + QByteArray(64, '\0') },
        { "cut inside the samples", valid.left(10) },
        { "no room for a title", valid.left(17) },
        { "one byte past the window", valid + QByteArray(121, '\0') },
        { "sample id 129", with([](SampleRecord& s) { s.id = 129; }) },
        { "spo2 101", with([](SampleRecord& s) { s.spo2 = 101; }) },
        { "pulse rate 29", with([](SampleRecord& s) { s.pulseRate = 29; }) },
        { "29 February 2011", with([](SampleRecord& s) { s.year = 11, s.month = 2, s.day = 29; }) },
        { "31 April", with([](SampleRecord& s) { s.month = 4, s.day = 31; }) },
        { "month 0", with([](SampleRecord& s) { s.month = 0; }) },
        { "month 13", with([](SampleRecord& s) { s.month = 13; }) },
        { "day 0", with([](SampleRecord& s) { s.day = 0; }) },
        { "hour 24", with([](SampleRecord& s) { s.hour = 24; }) },
        { "minute 60", with([](SampleRecord& s) { s.minute = 60; }) },
        { "second 60", with([](SampleRecord& s) { s.second = 60; }) },
        { "more samples than a file takes",
            Encode(MakeRecording(2, SavedRecordingFile::kMaxFileSamples + 1), {}) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.file), Result::Rejected) << c.what;
}

// The reader judges long runs of samples at once and the rest one by one: a sample is judged the same
// wherever it stands, first of a run, inside one, last of a run or among the last few of the file.
TEST(SavedRecordingFile, EverySampleIsJudgedWhereverItStands)
{
    struct Case {
        const char* what;
        std::function<void(SampleRecord&)> change;
        Result expected;
    };
    const Case cases[] = {
        { "spo2 101", [](SampleRecord& s) { s.spo2 = 101; }, Result::Rejected },
        { "pulse rate 29", [](SampleRecord& s) { s.pulseRate = 29; }, Result::Rejected },
        { "sample id 129", [](SampleRecord& s) { s.id = 129; }, Result::Rejected },
        { "second 60", [](SampleRecord& s) { s.second = 60; }, Result::Rejected },
        { "month 13", [](SampleRecord& s) { s.month = 13; }, Result::Rejected },
        { "day 32", [](SampleRecord& s) { s.day = 32; }, Result::Rejected },
        { "31 April", [](SampleRecord& s) { s.month = 4, s.day = 31; }, Result::Rejected },
        { "29 February 2011", [](SampleRecord& s) { s.year = 11, s.month = 2, s.day = 29; },
            Result::Rejected },
        { "29 February 2012", [](SampleRecord& s) { s.year = 12, s.month = 2, s.day = 29; },
            Result::Accepted },
        { "31 December", [](SampleRecord& s) { s.month = 12, s.day = 31; }, Result::Accepted },
    };
    constexpr int kCount = 116; // three runs of 32 (or six of 16), one of 16 and four more
    for (const Case& c : cases) {
        for (const int at : { 0, 17, 31, 63, 95, 96, 111, 112, kCount - 1 }) {
            std::vector<SampleRecord> samples = MakeRecording(3, kCount);
            c.change(samples[static_cast<std::size_t>(at)]);
            const QByteArray file = Encode(samples, QString());
            SavedRecordingFile::Contents contents;
            EXPECT_EQ(Decode(file, contents), c.expected) << c.what << " at " << at;
            if (c.expected == Result::Accepted) {
                EXPECT_TRUE(contents.Samples() == samples) << c.what << " at " << at;
            }
        }
    }
}

TEST(SavedRecordingFile, AcceptsTheEdgesOfEveryRange)
{
    const SampleRecord good = MakeSample(4, 10);
    const auto with = [&good](const std::function<void(SampleRecord&)>& change) {
        SampleRecord sample = good;
        change(sample);
        return OneSampleFile(sample);
    };
    struct Case {
        const char* what;
        QByteArray file;
    };
    const Case cases[] = {
        { "9-byte empty recording", FileHeader(0, 0) + QByteArray::fromHex("fffeff00") },
        { "header ID 128", QByteArray(1, '\x80') + OneSampleFile(good).mid(1) },
        { "spo2 100, pulse rate 30", with([](SampleRecord& s) { s.spo2 = 100, s.pulseRate = 30; }) },
        { "pulse rate 255", with([](SampleRecord& s) { s.pulseRate = 255; }) },
        { "29 February 2012", with([](SampleRecord& s) { s.year = 12, s.month = 2, s.day = 29; }) },
        { "23:59:59 on 31 December 2255", with([](SampleRecord& s) {
             s.year = 255, s.month = 12, s.day = 31, s.hour = 23, s.minute = 59, s.second = 59;
         }) },
        { "shortest file: 8-bit title of one character",
            OneSampleFile(good,
                QByteArray("\x01"
                           "A",
                    2)) },
        { "bytes after the title up to the window", OneSampleFile(good) + QByteArray(120, '\x55') },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.file), Result::Accepted) << c.what;
}

TEST(SavedRecordingFile, EightBitTitlesAreReadInTheCodePageInForce)
{
    struct Case {
        int codePage;
        QByteArray title;
        QString expected;
    };
    const Case cases[] = {
        { platform::kCodePageWestern, QByteArray::fromHex("04") + "Zo\xEB!", QStringLiteral("Zoë!") },
        { platform::kCodePageChinese, QByteArray::fromHex("02cdf5"), QStringLiteral("王") },
        { platform::kCodePageWestern, QByteArray::fromHex("ff0300") + "abc", QStringLiteral("abc") },
        { platform::kCodePageWestern, QByteArray::fromHex("fffeff02") + QByteArray("O\0K\0", 4),
            QStringLiteral("OK") },
    };
    for (const Case& c : cases) {
        platform::SetCurrentCodePage(c.codePage);
        SavedRecordingFile::Contents contents;
        EXPECT_EQ(Decode(OneSampleFile(MakeSample(1, 0), c.title), contents), Result::Accepted)
            << c.title.toHex().constData();
        EXPECT_EQ(contents.title, c.expected) << c.title.toHex().constData();
    }
    platform::SetCurrentCodePage(platform::kCodePageWestern);
}

// A title longer than a file holds (an 8-bit title of a file made elsewhere) is cut where it is read
// and where it is written, never between the two halves of a surrogate pair.
TEST(SavedRecordingFile, LongTitlesAreCutToWhatAFileHolds)
{
    const QString smiley = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QString title;
        QString written;
    };
    const Case cases[] = {
        { "61 units", QString(61, QChar(u'T')), QString(60, QChar(u'T')) },
        { "a pair across the limit", QString(59, QChar(u'T')) + smiley, QString(59, QChar(u'T')) },
        { "a pair just inside", QString(58, QChar(u'T')) + smiley + QStringLiteral("x"),
            QString(58, QChar(u'T')) + smiley },
        { "1000 units", QString(1000, QChar(u'L')), QString(60, QChar(u'L')) },
    };
    for (const Case& c : cases) {
        SavedRecordingFile::Contents contents;
        ASSERT_EQ(Decode(Encode({ MakeSample(1, 0) }, c.title), contents), Result::Accepted) << c.what;
        EXPECT_EQ(contents.title, c.written) << c.what;
    }

    const QByteArray eightBit = QByteArray(1, char { 100 }) + QByteArray(100, 'e');
    SavedRecordingFile::Contents contents;
    ASSERT_EQ(Decode(OneSampleFile(MakeSample(1, 0), eightBit), contents), Result::Accepted);
    EXPECT_EQ(contents.title, QString(60, QChar(u'e')));
}

TEST(SavedRecordingFile, TitleLongerThanTheFileIsAnEndOfFileError)
{
    const QByteArray cases[] = {
        QByteArray::fromHex("c8") + QByteArray(10, 'a'), // 8-bit, 200 promised
        QByteArray::fromHex("fffeff64") + QByteArray(100, 'a'), // UTF-16, 100 units promised
        QByteArray::fromHex("fffe"), // mark cut short
        QByteArray::fromHex("ffffff"
                            "ffffffff"), // 8-bit, u32 length
        QByteArray::fromHex("fffeffffffff"
                            "ffffffff"), // UTF-16, u32 length
        QByteArray::fromHex("fffeffff"
                            "0001"), // UTF-16, u16 length 256
    };
    for (const QByteArray& title : cases)
        EXPECT_EQ(Decode(OneSampleFile(MakeSample(1, 0), title)), Result::TitleBeyondEnd)
            << title.toHex().constData();
}

} // namespace
