#include "files/event_report.h"

#include "files/file_dialog.h"
#include "files/recording_files.h"
#include "files/text_export.h"
#include "platform/file_replacement.h"
#include "views/analysis.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

QString SampleDateTime(const SampleRecord& sample)
{
    return QString::asprintf("2%03d/%02d/%02d-%02d:%02d:%02d", sample.year, sample.month, sample.day,
        sample.hour, sample.minute, sample.second);
}

// The line of one event, or nothing when its first sample lies outside the recording.
std::optional<QString> EventLine(const EventNode& event, const SampleRecord* samples, int count)
{
    if (event.start < 0 || event.start >= count)
        return std::nullopt;
    const long long last = static_cast<long long>(event.start) + event.duration - 1;
    const int end = static_cast<int>(std::clamp<long long>(last, event.start, count - 1));
    return SampleDateTime(samples[event.start]) + QLatin1Char('\t') + SampleDateTime(samples[end])
        + QString::asprintf("\t%d\t\t%d\t\t%d", event.duration, event.maxValue, event.minValue);
}

QByteArray EventSection(const char* title, const EventNode* events, const SampleRecord* samples, int count)
{
    QByteArray section = TextFileLine(QString::fromLatin1(title)) + EventReportHeadingLine();
    for (const EventNode* event = events; event; event = event->next) {
        if (const std::optional<QString> line = EventLine(*event, samples, count))
            section += TextFileLine(*line);
    }
    return section;
}

bool HasTxtExtension(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String("txt");
}

} // namespace

QByteArray EventReportHeadingLine()
{
    return TextFileLine(
        QStringLiteral("Start Date&Time\t\tEnd Date&Time\t\tKeep Count\tMax Value\tMin Value"));
}

QByteArray EncodeEventReport(const PatientRecord& patient, const SampleRecord* samples, int count,
    const EventNode* spo2Events, const EventNode* pulseEvents)
{
    const int shownCount = samples ? std::clamp(count, 0, kMaxSamples) : 0;
    return PatientHeaderBlock(patient) + EventSection("SpO2 Event", spo2Events, samples, shownCount)
        + TextFileLine(QString()) + TextFileLine(QString())
        + EventSection("PR Event", pulseEvents, samples, shownCount);
}

QString EventReportDefaultName(const PatientRecord& patient)
{
    return QString::asprintf("ID %d  Name Event", patient.id) + QLatin1Char(' ')
        + FileNameText(FieldText(patient.name));
}

void WriteEventReport(QWidget* parent, const EventNode* spo2Events, const EventNode* pulseEvents)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.fileName = EventReportDefaultName(g_CurPatient);
    request.defaultSuffix = QStringLiteral("txt");
    request.nameFilters = QStringList { QStringLiteral("Data file(*.txt)") };
    const std::optional<QString> path = RunFileDialog(request, parent);
    if (!path || !HasTxtExtension(*path))
        return;

    const QByteArray report
        = EncodeEventReport(g_CurPatient, g_Samples, g_nSampleCount, spo2Events, pulseEvents);
    if (!platform::ReplaceFileContents(*path, report))
        ReportCannotCreateFile();
}
