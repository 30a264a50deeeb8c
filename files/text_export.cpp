#include "files/text_export.h"

#include "app/resource_library.h"
#include "app/units.h"
#include "platform/codepage.h"

#include <algorithm>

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
constexpr qsizetype kTypicalSampleLineLength = 33; // "2010/07/21 10:20:30", 3 tabs, "97", 2 tabs, "72", CR LF

// value in decimal with at least minDigits digits (leading zeros), as "%0*d" prints it.
char* PutDecimal(char* out, unsigned value, int minDigits)
{
    char digits[10];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length < minDigits)
        digits[length++] = '0';
    while (length > 0)
        *out++ = digits[--length];
    return out;
}

char* PutText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// "2%03d/%02d/%02d %02d:%02d:%02d\t\t\t%d\t\t%d\r\n" of the sample, written by hand: the export of
// a long recording spends most of its time here.
void AppendSampleLine(QByteArray& text, const SampleRecord& sample)
{
    char line[64];
    char* out = line;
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
    out = PutText(out, "\t\t\t");
    out = PutDecimal(out, sample.spo2, 1);
    out = PutText(out, "\t\t");
    out = PutDecimal(out, sample.pulseRate, 1);
    out = PutText(out, "\r\n");
    text.append(line, out - line);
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

QByteArray TextExport::Encode(const PatientRecord& patient, const SampleRecord* samples, int count)
{
    QByteArray text = PatientHeaderBlock(patient) + HeadingLine();
    text.reserve(text.size() + static_cast<qsizetype>(std::max(count, 0)) * kTypicalSampleLineLength);
    for (int i = 0; i < count; ++i)
        AppendSampleLine(text, samples[i]);
    return text;
}
