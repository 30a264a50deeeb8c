#include "app/records.h"

#include <algorithm>
#include <cstring>
#include <iterator>

SampleRecord g_Samples[kMaxSamples];
int g_nSampleCount = 0;
PatientRecord g_CurPatient {};
QString g_strReportTitle = QStringLiteral("ReportTitle");
int g_nCurPage = 0;
int g_nTableRowIndex = 0;

std::array<std::vector<SampleRecord>, kIdCount> g_pIdSamples;
std::array<int, kIdCount> g_nIdSampleCount {};
std::array<IdStateEntry, kIdCount> g_IdState {};

QString LeftWholeUnits(const QString& text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    if (maxUnits <= 0)
        return QString();
    const bool splitsPair = text.at(maxUnits - 1).isHighSurrogate();
    return text.left(splitsPair ? maxUnits - 1 : maxUnits);
}

bool AppendIdSample(int index, const SampleRecord& sample)
{
    if (index < 0 || index >= kIdCount || g_nIdSampleCount[index] >= kMaxSamples)
        return false;
    g_pIdSamples[index].push_back(sample);
    g_nIdSampleCount[index] = static_cast<int>(g_pIdSamples[index].size());
    return true;
}

void ClearRecordingStores()
{
    std::fill(std::begin(g_Samples), std::end(g_Samples), SampleRecord {});
    g_nSampleCount = 0;
    std::memset(&g_CurPatient, 0, sizeof g_CurPatient);
    for (auto& buffer : g_pIdSamples)
        std::vector<SampleRecord>().swap(buffer);
    g_nIdSampleCount.fill(0);
    g_IdState.fill(IdStateEntry {});
    g_nTableRowIndex = 0;
    g_nCurPage = 0;
}
