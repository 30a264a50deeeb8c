// The shared record types and the process-wide recording stores.
#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One second of a recording.
struct SampleRecord {
    std::uint8_t id = 0; // recording number, 1 to 127 from the recorder, up to 128 in a file
    std::uint8_t year = 0; // year minus 2000
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t spo2 = 0; // percent
    std::uint8_t pulseRate = 0; // beats per minute
    std::uint8_t reserved = 0; // never written, never read
    std::uint16_t extra = 0; // third device value, carried along and saved, never interpreted

    friend bool operator==(const SampleRecord&, const SampleRecord&) = default;
};
static_assert(sizeof(SampleRecord) == 12);

inline constexpr int kNameUnits = 30;
inline constexpr int kPhysicianUnits = 40;
inline constexpr int kNoteUnits = 50;
inline constexpr int kCommentUnits = 90;

// The patient record, also the registry value format: 544 bytes, little-endian, text fields
// are UTF-16 units ended by a zero unit unless the text fills the field.
struct PatientRecord {
    std::int32_t id;
    char16_t name[kNameUnits];
    std::int32_t gender; // 0 male, any other value female
    std::int32_t age;
    float height; // in the record's unit system
    float weight;
    char16_t physician[kPhysicianUnits];
    char16_t note1[kNoteUnits];
    char16_t note2[kNoteUnits];
    char16_t comments[kCommentUnits];
    std::int32_t unitSystem; // 0 imperial (in, lb), otherwise metric (cm, kg)
};
static_assert(sizeof(PatientRecord) == 544);
static_assert(offsetof(PatientRecord, gender) == 64);
static_assert(offsetof(PatientRecord, physician) == 80);
static_assert(offsetof(PatientRecord, comments) == 360);
static_assert(offsetof(PatientRecord, unitSystem) == 540);

// Reads a fixed-width text field up to its first zero unit or its end.
template <std::size_t N> QString FieldText(const char16_t (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return QString::fromUtf16(field, static_cast<qsizetype>(length));
}

// The first maxUnits UTF-16 units of text, or one fewer where the cut would leave the first half of
// a surrogate pair at the end: a cut text never ends in half a character.
QString LeftWholeUnits(const QString& text, qsizetype maxUnits);

// Stores at most the field's width, never half a character; a shorter text is ended by a zero unit.
template <std::size_t N> void SetFieldText(char16_t (&field)[N], const QString& text)
{
    const QString kept = LeftWholeUnits(text, static_cast<qsizetype>(N));
    const std::size_t length = static_cast<std::size_t>(kept.size());
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < length ? static_cast<char16_t>(kept.at(static_cast<qsizetype>(i)).unicode()) : 0;
}

inline constexpr int kMaxSamples = 518400; // six days at one sample per second
inline constexpr int kIdCount = 128;

struct IdStateEntry {
    int infoStored = 0; // the patient record of this ID was stored in this run
};

// Current-recording store.
extern SampleRecord g_Samples[kMaxSamples];
extern int g_nSampleCount;
extern PatientRecord g_CurPatient;
extern QString g_strReportTitle;
extern int g_nCurPage;
extern int g_nTableRowIndex;

// Per-ID device store, index ID - 1. A buffer holds samples exactly when its count is nonzero.
extern std::array<std::vector<SampleRecord>, kIdCount> g_pIdSamples;
extern std::array<int, kIdCount> g_nIdSampleCount;
extern std::array<IdStateEntry, kIdCount> g_IdState;

// Appends one sample to the buffer of its ID (index ID - 1). A full buffer (kMaxSamples) or an
// index outside 0..127 drops the sample; returns whether it was kept.
bool AppendIdSample(int index, const SampleRecord& sample);

// Empties the current recording, the per-ID store and the per-ID state table; the report
// title is kept. CTZ418App::ClearAllData runs exactly this.
void ClearRecordingStores();
