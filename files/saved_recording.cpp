#include "files/saved_recording.h"

#include "platform/codepage.h"

#include <QDate>
#include <QTime>
#include <optional>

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

void AppendSample(QByteArray& bytes, const SampleRecord& sample)
{
    const std::uint8_t fields[] = { sample.id, sample.year, sample.month, sample.day, sample.hour,
        sample.minute, sample.second, sample.spo2, sample.pulseRate };
    bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
    AppendU16(bytes, sample.extra);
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

SampleRecord DecodeSample(std::span<const std::uint8_t> record)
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

QByteArray SavedRecordingFile::Encode(const SampleRecord* samples, int count, const QString& title)
{
    const std::size_t sampleCount = count > 0 ? static_cast<std::size_t>(count) : 0;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(kHeaderSize + kSampleSize * sampleCount + 8 + 2 * title.size()));
    bytes.append(static_cast<char>(samples[0].id));
    AppendU32(bytes, static_cast<std::uint32_t>(sampleCount));
    for (std::size_t i = 0; i < sampleCount; ++i)
        AppendSample(bytes, samples[i]);
    bytes.append(EncodeArchiveString(title));
    return bytes;
}

bool SavedRecordingFile::IsRealDateTime(const SampleRecord& sample)
{
    return QDate::isValid(2000 + sample.year, sample.month, sample.day)
        && QTime::isValid(sample.hour, sample.minute, sample.second);
}

bool SavedRecordingFile::IsPlausibleSample(const SampleRecord& sample)
{
    return sample.id <= kMaxRecordingId && IsRealDateTime(sample) && sample.spo2 <= 100
        && sample.pulseRate >= 30;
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

    std::vector<SampleRecord> samples;
    samples.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto record = reader.Bytes(kSampleSize);
        if (!record)
            return ReadResult::Rejected;
        const SampleRecord sample = DecodeSample(*record);
        if (!IsPlausibleSample(sample))
            return ReadResult::Rejected;
        samples.push_back(sample);
    }
    auto title = ReadArchiveString(reader);
    if (!title)
        return ReadResult::TitleBeyondEnd;

    contents.recordingId = *recordingId;
    contents.samples = std::move(samples);
    contents.title = std::move(*title);
    return ReadResult::Accepted;
}
