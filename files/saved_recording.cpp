#include "files/saved_recording.h"

#include "platform/codepage.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint8_t kLongLength8 = 0xFF;
constexpr std::uint16_t kUnicodeMark = 0xFFFE;
constexpr std::uint16_t kLongLength16 = 0xFFFF;

void AppendU16(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}

void AppendU32(QByteArray& bytes, std::uint32_t value)
{
    AppendU16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    AppendU16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// The 11-byte record of a sample at out.
void PutRecord(char* out, const SampleRecord& sample)
{
    out[0] = static_cast<char>(sample.id);
    out[1] = static_cast<char>(sample.year);
    out[2] = static_cast<char>(sample.month);
    out[3] = static_cast<char>(sample.day);
    out[4] = static_cast<char>(sample.hour);
    out[5] = static_cast<char>(sample.minute);
    out[6] = static_cast<char>(sample.second);
    out[7] = static_cast<char>(sample.spo2);
    out[8] = static_cast<char>(sample.pulseRate);
    out[9] = static_cast<char>(sample.extra & 0xFF);
    out[10] = static_cast<char>(sample.extra >> 8);
}

// Little-endian fields read one after another from a bounded byte range.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t Remaining() const { return m_bytes.size() - m_offset; }

    std::optional<std::uint8_t> U8()
    {
        if (Remaining() < 1)
            return std::nullopt;
        return m_bytes[m_offset++];
    }
    std::optional<std::uint16_t> U16()
    {
        if (Remaining() < 2)
            return std::nullopt;
        const auto value = static_cast<std::uint16_t>(m_bytes[m_offset] | (m_bytes[m_offset + 1] << 8));
        m_offset += 2;
        return value;
    }
    std::optional<std::uint32_t> U32()
    {
        const auto low = U16();
        if (!low)
            return std::nullopt;
        const auto high = U16();
        if (!high)
            return std::nullopt;
        return static_cast<std::uint32_t>(*low) | (static_cast<std::uint32_t>(*high) << 16);
    }
    // count bytes, or nothing (and nothing consumed) when fewer remain.
    std::optional<std::span<const std::uint8_t>> Bytes(std::uint64_t count)
    {
        if (count > Remaining())
            return std::nullopt;
        const auto bytes = m_bytes.subspan(m_offset, static_cast<std::size_t>(count));
        m_offset += static_cast<std::size_t>(count);
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

SampleRecord DecodeSample(const std::uint8_t* record)
{
    SampleRecord sample;
    sample.id = record[0];
    sample.year = record[1];
    sample.month = record[2];
    sample.day = record[3];
    sample.hour = record[4];
    sample.minute = record[5];
    sample.second = record[6];
    sample.spo2 = record[7];
    sample.pulseRate = record[8];
    sample.extra = static_cast<std::uint16_t>(record[9] | (record[10] << 8));
    return sample;
}

constexpr bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// year counts from 2000, as stored; month lies in 1 to 12.
constexpr bool DayFitsMonth(std::uint8_t year, std::uint8_t month, std::uint8_t day)
{
    constexpr std::uint8_t kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const int monthDays = month == 2 && IsLeapYear(2000 + year) ? 29 : kMonthDays[month - 1];
    return day <= monthDays;
}

// year counts from 2000, as stored.
constexpr bool IsRealDateAndTime(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
    std::uint8_t minute, std::uint8_t second)
{
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    return DayFitsMonth(year, month, day);
}

// The plausibility of many records at once. Sixteen records take eleven 16-byte vectors, and each
// byte of them is held against the range of its field in one subtraction and one comparison: with
// the days limited to 28 first, so that only a block holding a later day of the month needs a
// second look, against 31, and then the length of each record's month.
using ByteVector = std::uint8_t __attribute__((vector_size(16)));
using MaskVector = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlockRecords = 16;
constexpr std::size_t kBlockVectors = kBlockRecords * SavedRecordingFile::kSampleSize / 16;
constexpr std::size_t kDayOffset = 3;
constexpr std::uint8_t kDaysInEveryMonth = 28;

struct BlockBounds {
    ByteVector lowest[kBlockVectors];
    ByteVector span[kBlockVectors]; // highest - lowest
};

BlockBounds MakeBlockBounds(std::uint8_t highestDay)
{
    //                                     id year month day hour min sec spo2 pulse extra
    constexpr std::uint8_t kLowest[] = { 0, 0, 1, 1, 0, 0, 0, 0, 30, 0, 0 };
    const std::uint8_t highest[]
        = { SavedRecordingFile::kMaxRecordingId, 255, 12, highestDay, 23, 59, 59, 100, 255, 255, 255 };
    static_assert(sizeof kLowest == SavedRecordingFile::kSampleSize);
    BlockBounds bounds {};
    for (std::size_t byte = 0; byte < kBlockVectors * 16; ++byte) {
        const std::size_t field = byte % SavedRecordingFile::kSampleSize;
        bounds.lowest[byte / 16][byte % 16] = kLowest[field];
        bounds.span[byte / 16][byte % 16] = static_cast<std::uint8_t>(highest[field] - kLowest[field]);
    }
    return bounds;
}

// Whether every byte of the block lies within its field's bounds.
bool BlockWithinBounds(const std::uint8_t* block, const BlockBounds& bounds)
{
    MaskVector inside = ~MaskVector {};
    for (std::size_t k = 0; k < kBlockVectors; ++k) {
        ByteVector bytes;
        std::memcpy(&bytes, block + 16 * k, sizeof bytes);
        inside &= (bytes - bounds.lowest[k]) <= bounds.span[k];
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &inside, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t { 0 };
}

bool RecordsPlausible(const std::uint8_t* records, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!SavedRecordingFile::IsPlausibleSample(
                DecodeSample(records + i * SavedRecordingFile::kSampleSize)))
            return false;
    }
    return true;
}

bool BlockPlausible(const std::uint8_t* block)
{
    static const BlockBounds everyMonth = MakeBlockBounds(kDaysInEveryMonth);
    static const BlockBounds longestMonth = MakeBlockBounds(31);
    if (BlockWithinBounds(block, everyMonth))
        return true;
    if (!BlockWithinBounds(block, longestMonth))
        return false;
    bool daysFit = true;
    for (const std::uint8_t* record = block; record < block + kBlockRecords * SavedRecordingFile::kSampleSize;
         record += SavedRecordingFile::kSampleSize)
        daysFit &= DayFitsMonth(record[1], record[2], record[kDayOffset]);
    return daysFit;
}

#if defined(__x86_64__)
// Thirty-two records take eleven 32-byte vectors where the processor has them.
using WideByteVector = std::uint8_t __attribute__((vector_size(32)));
using WideMaskVector = std::int8_t __attribute__((vector_size(32)));
constexpr std::size_t kWideBlockRecords = 2 * kBlockRecords;

struct WideBlockBounds {
    WideByteVector lowest[kBlockVectors];
    WideByteVector span[kBlockVectors];
};

// The bounds of every month (days up to 28), twice over.
WideBlockBounds MakeWideBlockBounds()
{
    const BlockBounds bounds = MakeBlockBounds(kDaysInEveryMonth);
    constexpr std::size_t kBlockBytes = sizeof bounds.lowest;
    WideBlockBounds wide {};
    for (std::size_t half = 0; half < 2; ++half) {
        std::memcpy(
            reinterpret_cast<unsigned char*>(wide.lowest) + half * kBlockBytes, bounds.lowest, kBlockBytes);
        std::memcpy(
            reinterpret_cast<unsigned char*>(wide.span) + half * kBlockBytes, bounds.span, kBlockBytes);
    }
    return wide;
}

__attribute__((target("avx2"))) bool WideBlockWithinEveryMonth(
    const std::uint8_t* block, const WideBlockBounds& bounds)
{
    WideMaskVector inside = ~WideMaskVector {};
    for (std::size_t k = 0; k < kBlockVectors; ++k) {
        WideByteVector bytes;
        std::memcpy(&bytes, block + sizeof bytes * k, sizeof bytes);
        inside &= (bytes - bounds.lowest[k]) <= bounds.span[k];
    }
    std::uint64_t quarters[4];
    std::memcpy(quarters, &inside, sizeof quarters);
    return (quarters[0] & quarters[1] & quarters[2] & quarters[3]) == ~std::uint64_t { 0 };
}

// How many records from the start passed in wide blocks, or nothing when one of them is
// implausible. A wide block outside the bounds of every month has its halves judged as any block.
std::optional<std::size_t> WideBlocksPlausible(const std::uint8_t* records, std::size_t count)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    if (!wide)
        return 0;
    static const WideBlockBounds bounds = MakeWideBlockBounds();
    constexpr std::size_t kHalf = kBlockRecords * SavedRecordingFile::kSampleSize;
    std::size_t done = 0;
    for (; done + kWideBlockRecords <= count; done += kWideBlockRecords) {
        const std::uint8_t* block = records + done * SavedRecordingFile::kSampleSize;
        if (!WideBlockWithinEveryMonth(block, bounds)
            && !(BlockPlausible(block) && BlockPlausible(block + kHalf)))
            return std::nullopt;
    }
    return done;
}
#else
std::optional<std::size_t> WideBlocksPlausible(const std::uint8_t*, std::size_t)
{
    return 0;
}
#endif

bool AllRecordsPlausible(std::span<const std::uint8_t> records)
{
    const std::size_t count = records.size() / SavedRecordingFile::kSampleSize;
    const std::optional<std::size_t> wideDone = WideBlocksPlausible(records.data(), count);
    if (!wideDone)
        return false;
    std::size_t done = *wideDone;
    for (; done + kBlockRecords <= count; done += kBlockRecords) {
        if (!BlockPlausible(records.data() + done * SavedRecordingFile::kSampleSize))
            return false;
    }
    return RecordsPlausible(records.data() + done * SavedRecordingFile::kSampleSize, count - done);
}

static_assert(offsetof(SampleRecord, spo2) == 7 && offsetof(SampleRecord, extra) == 10);

// The records in memory order (little-endian only). The first eight fields stand in memory as in
// the file; pulseRate, the reserved byte and extra make up the last four bytes of a sample, taken
// from the four bytes from spo2 on.
void CopyRecords(const std::uint8_t* record, std::size_t count, unsigned char* out)
{
    for (std::size_t i = 0; i < count;
         ++i, record += SavedRecordingFile::kSampleSize, out += sizeof(SampleRecord)) {
        std::uint64_t head;
        std::uint32_t fromSpo2;
        std::memcpy(&head, record, sizeof head);
        std::memcpy(&fromSpo2, record + 7, sizeof fromSpo2);
        const std::uint32_t tail = ((fromSpo2 >> 8) & 0xFF) | (fromSpo2 & 0xFFFF0000);
        std::memcpy(out, &head, sizeof head);
        std::memcpy(out + sizeof head, &tail, sizeof tail);
    }
}

#if defined(__x86_64__)
// Four records (44 bytes) make three 16-byte vectors of samples (48 bytes), each shuffled from one
// 16-byte load; -128 gives the reserved byte its zero. Returns how many records were copied.
__attribute__((target("ssse3"))) std::size_t CopyRecordsInFoursSsse3(
    const std::uint8_t* record, std::size_t count, unsigned char* out)
{
    const __m128i first = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, -128, 9, 10, 11, 12, 13, 14);
    const __m128i second = _mm_setr_epi8(1, 2, 3, 4, 5, -128, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i third = _mm_setr_epi8(2, -128, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -128, 14, 15);
    std::size_t done = 0;
    for (; done + 4 <= count;
         done += 4, record += 4 * SavedRecordingFile::kSampleSize, out += 4 * sizeof(SampleRecord)) {
        const auto load = [record](std::size_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + offset));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(load(0), first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(load(14), second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(load(28), third));
    }
    return done;
}
#endif

// Copies the records of the longest run of whole fours the processor can shuffle at once; returns
// how many it copied (0 where it cannot).
std::size_t CopyRecordsInFours(const std::uint8_t* record, std::size_t count, unsigned char* out)
{
#if defined(__x86_64__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        return CopyRecordsInFoursSsse3(record, count, out);
#endif
    (void)record;
    (void)count;
    (void)out;
    return 0;
}

// A length after its first byte: the byte itself below 0xFF, else a u16 below limit16, else a u32.
std::optional<std::uint32_t> ReadLongLength(FieldReader& reader, std::uint16_t limit16)
{
    const auto word = reader.U16();
    if (!word)
        return std::nullopt;
    if (*word < limit16)
        return *word;
    return reader.U32();
}

std::optional<QString> ReadUtf16Text(FieldReader& reader)
{
    const auto first = reader.U8();
    if (!first)
        return std::nullopt;
    std::optional<std::uint32_t> length = *first;
    if (*first == kLongLength8)
        length = ReadLongLength(reader, kLongLength16);
    if (!length)
        return std::nullopt;
    const auto bytes = reader.Bytes(2ull * *length);
    if (!bytes)
        return std::nullopt;
    QString text(static_cast<qsizetype>(*length), Qt::Uninitialized);
    for (std::uint32_t i = 0; i < *length; ++i)
        text[i] = QChar(static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8)));
    return text;
}

std::optional<QString> ReadArchiveString(FieldReader& reader)
{
    const auto first = reader.U8();
    if (!first)
        return std::nullopt;
    std::optional<std::uint32_t> length = *first;
    if (*first == kLongLength8) {
        const auto word = reader.U16();
        if (!word)
            return std::nullopt;
        if (*word == kUnicodeMark)
            return ReadUtf16Text(reader);
        length = *word < kLongLength16 ? std::optional<std::uint32_t>(*word) : reader.U32();
    }
    if (!length)
        return std::nullopt;
    const auto bytes = reader.Bytes(*length);
    if (!bytes)
        return std::nullopt;
    return platform::FromCurrentCodePage(
        QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
}

} // namespace

QByteArray SavedRecordingFile::EncodeArchiveString(const QString& text)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(kLongLength8));
    AppendU16(bytes, kUnicodeMark);
    const auto length = static_cast<std::uint32_t>(text.size());
    if (length < kLongLength8) {
        bytes.append(static_cast<char>(length));
    } else if (length < kUnicodeMark) {
        bytes.append(static_cast<char>(kLongLength8));
        AppendU16(bytes, static_cast<std::uint16_t>(length));
    } else {
        bytes.append(static_cast<char>(kLongLength8));
        AppendU16(bytes, kLongLength16);
        AppendU32(bytes, length);
    }
    for (const QChar unit : text)
        AppendU16(bytes, unit.unicode());
    return bytes;
}

QString SavedRecordingFile::FileTitle(const QString& title)
{
    return LeftWholeUnits(title, kMaxTitleUnits);
}

QByteArray SavedRecordingFile::Encode(
    std::uint8_t recordingId, const SampleRecord* samples, int count, const QString& title)
{
    const std::size_t sampleCount = count > 0 ? static_cast<std::size_t>(count) : 0;
    const QByteArray titleBytes = EncodeArchiveString(FileTitle(title));
    const std::size_t samplesEnd = kHeaderSize + kSampleSize * sampleCount;
    QByteArray bytes(static_cast<qsizetype>(samplesEnd) + titleBytes.size(), Qt::Uninitialized);
    char* out = bytes.data();
    out[0] = static_cast<char>(recordingId);
    for (int shift = 0; shift < 32; shift += 8)
        out[1 + shift / 8] = static_cast<char>((sampleCount >> shift) & 0xFF);
    for (std::size_t i = 0; i < sampleCount; ++i)
        PutRecord(out + kHeaderSize + kSampleSize * i, samples[i]);
    std::memcpy(out + samplesEnd, titleBytes.constData(), static_cast<std::size_t>(titleBytes.size()));
    return bytes;
}

bool SavedRecordingFile::IsRealDateTime(const SampleRecord& sample)
{
    return IsRealDateAndTime(
        sample.year, sample.month, sample.day, sample.hour, sample.minute, sample.second);
}

bool SavedRecordingFile::IsPlausibleSample(const SampleRecord& sample)
{
    return sample.id <= kMaxRecordingId && IsRealDateTime(sample) && sample.spo2 <= 100
        && sample.pulseRate >= 30;
}

void SavedRecordingFile::Contents::CopySamples(SampleRecord* target) const
{
    const std::uint8_t* record = records.data();
    const std::size_t count = Count();
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i, record += kSampleSize)
            target[i] = DecodeSample(record);
        return;
    }
    auto* out = reinterpret_cast<unsigned char*>(target);
    const std::size_t done = CopyRecordsInFours(record, count, out);
    CopyRecords(record + done * kSampleSize, count - done, out + done * sizeof(SampleRecord));
}

std::vector<SampleRecord> SavedRecordingFile::Contents::Samples() const
{
    std::vector<SampleRecord> samples(Count());
    CopySamples(samples.data());
    return samples;
}

SavedRecordingFile::ReadResult SavedRecordingFile::Decode(
    std::span<const std::uint8_t> file, Contents& contents)
{
    FieldReader reader(file);
    const auto recordingId = reader.U8();
    if (!recordingId || *recordingId > kMaxRecordingId)
        return ReadResult::Rejected;
    const auto count = reader.U32();
    if (!count || *count > kMaxFileSamples)
        return ReadResult::Rejected;
    const std::uint64_t samplesEnd = kHeaderSize + std::uint64_t { kSampleSize } * *count;
    if (file.size() > samplesEnd + kMaxTitleBytes || file.size() < samplesEnd + kMinTitleBytes)
        return ReadResult::Rejected;

    const auto records = reader.Bytes(kSampleSize * std::uint64_t { *count });
    if (!records)
        return ReadResult::Rejected;
    if (!AllRecordsPlausible(*records))
        return ReadResult::Rejected;
    auto title = ReadArchiveString(reader);
    if (!title)
        return ReadResult::TitleBeyondEnd;

    contents.recordingId = *recordingId;
    contents.records = *records;
    contents.title = FileTitle(*title);
    return ReadResult::Accepted;
}
