#include "files/text_export.h"

#include "app/resource_library.h"
#include "app/units.h"
#include "platform/codepage.h"
#include "platform/file_replacement.h"

#include <algorithm>
#include <cstring>

namespace {

// Text ids of the patient header block.
constexpr int IDS_HEADER_NAME = 177; // "Name :"
constexpr int IDS_HEADER_GENDER = 178; // "Gender : "
constexpr int IDS_HEADER_AGE = 179; // "Age : "
constexpr int IDS_HEADER_HEIGHT = 180; // "Height : "
constexpr int IDS_HEADER_WEIGHT = 181; // "Weight : "
constexpr int IDS_FEMALE = 185;
constexpr int IDS_MALE = 186;

const QLatin1Char kTab('\t');
// "2255/255/255 255:255:255", 3 tabs, "255", 2 tabs, "255", CR LF: every byte value at its widest.
constexpr qsizetype kLongestSampleLine = 24 + 3 + 3 + 2 + 3 + 2;

// The three decimal digits of every byte value, one value after another.
struct ByteDigits {
    char digits[256 * 3];
};

constexpr ByteDigits MakeByteDigits()
{
    ByteDigits table {};
    for (int value = 0; value < 256; ++value) {
        table.digits[3 * value] = static_cast<char>('0' + value / 100);
        table.digits[3 * value + 1] = static_cast<char>('0' + value / 10 % 10);
        table.digits[3 * value + 2] = static_cast<char>('0' + value % 10);
    }
    return table;
}

constexpr ByteDigits kByteDigits = MakeByteDigits();

// value in decimal with at least minDigits (1 to 3) digits, leading zeros first, as "%0*d" prints it.
// Three bytes are always copied (the shown digits and what follows them in the table) and the
// shown ones kept: out needs room for three.
char* PutDecimal(char* out, std::uint8_t value, int minDigits)
{
    const int length = value >= 100 ? 3 : value >= 10 ? 2 : 1;
    const int shown = length > minDigits ? length : minDigits;
    std::memcpy(out, kByteDigits.digits + 3 * value + 3 - shown, 3);
    return out + shown;
}

// "2%03d/%02d/%02d %02d:%02d:%02d\t\t\t%d\t\t%d\r\n" of the sample, written by hand: the export of
// a long recording spends most of its time here.
char* PutSampleLine(char* out, const SampleRecord& sample)
{
    *out++ = '2';
    out = PutDecimal(out, sample.year, 3);
    *out++ = '/';
    out = PutDecimal(out, sample.month, 2);
    *out++ = '/';
    out = PutDecimal(out, sample.day, 2);
    *out++ = ' ';
    out = PutDecimal(out, sample.hour, 2);
    *out++ = ':';
    out = PutDecimal(out, sample.minute, 2);
    *out++ = ':';
    out = PutDecimal(out, sample.second, 2);
    *out++ = '\t';
    *out++ = '\t';
    *out++ = '\t';
    out = PutDecimal(out, sample.spo2, 1);
    *out++ = '\t';
    *out++ = '\t';
    out = PutDecimal(out, sample.pulseRate, 1);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace

QByteArray TextFileLine(const QString& text)
{
    return platform::ToCurrentCodePage(text) + "\r\n";
}

QByteArray PatientHeaderBlock(const PatientRecord& patient)
{
    const int shownSystem = ShownUnitSystem();
    const QString gender = LoadStringRes(patient.gender == 0 ? IDS_MALE : IDS_FEMALE);
    QByteArray block;
    block += TextFileLine(QStringLiteral("PatId") + kTab + LoadStringRes(IDS_HEADER_NAME));
    block += TextFileLine(QString::number(patient.id) + kTab + FieldText(patient.name));
    block += TextFileLine(QString());
    block += TextFileLine(LoadStringRes(IDS_HEADER_GENDER) + kTab + LoadStringRes(IDS_HEADER_AGE) + kTab
        + LoadStringRes(IDS_HEADER_HEIGHT) + kTab + LoadStringRes(IDS_HEADER_WEIGHT));
    block += TextFileLine(gender + kTab + QString::number(patient.age) + kTab
        + HeightText(patient.height, patient.unitSystem, shownSystem) + kTab
        + WeightText(patient.weight, patient.unitSystem, shownSystem));
    block += TextFileLine(QString());
    block += TextFileLine(QString());
    return block;
}

QByteArray TextExport::HeadingLine()
{
    return QByteArrayLiteral("Date&Time\t\t\t\tSpO2\t\tPR\r\n");
}

void TextExport::AppendSampleLines(QByteArray& text, const SampleRecord* samples, int count)
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(std::max(count, 0)) * kLongestSampleLine);
    char* out = text.data() + start;
    for (int i = 0; i < count; ++i)
        out = PutSampleLine(out, samples[i]);
    text.truncate(out - text.constData());
}

QByteArray TextExport::Encode(const PatientRecord& patient, const SampleRecord* samples, int count)
{
    QByteArray text = PatientHeaderBlock(patient) + HeadingLine();
    AppendSampleLines(text, samples, count);
    return text;
}

bool TextExport::Write(
    platform::FileReplacement& file, const PatientRecord& patient, const SampleRecord* samples, int count)
{
    if (!file.Write(PatientHeaderBlock(patient) + HeadingLine()))
        return false;
    QByteArray piece;
    for (int done = 0; done < count; done += kLinesPerPiece) {
        piece.truncate(0); // keeps its buffer for the next piece
        AppendSampleLines(piece, samples + done, std::min(kLinesPerPiece, count - done));
        if (!file.Write(piece))
            return false;
    }
    return true;
}
