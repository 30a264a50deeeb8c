#include "files/text_export.h"

#include "app/resource_library.h"
#include "app/units.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdio>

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

void AppendSampleLine(QByteArray& text, const SampleRecord& sample)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "2%03d/%02d/%02d %02d:%02d:%02d\t\t\t%d\t\t%d\r\n",
        sample.year, sample.month, sample.day, sample.hour, sample.minute, sample.second, sample.spo2,
        sample.pulseRate);
    text.append(line, length);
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
