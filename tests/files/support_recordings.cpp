#include "support_recordings.h"

namespace files_test {

SampleRecord MakeSample(
    std::uint8_t id, std::uint8_t second, std::uint8_t spo2, std::uint8_t pulseRate, std::uint16_t extra)
{
    SampleRecord sample;
    sample.id = id;
    sample.year = 10;
    sample.month = 7;
    sample.day = 21;
    sample.hour = 10;
    sample.minute = 20;
    sample.second = second;
    sample.spo2 = spo2;
    sample.pulseRate = pulseRate;
    sample.extra = extra;
    return sample;
}

std::vector<SampleRecord> MakeRecording(std::uint8_t id, int count)
{
    std::vector<SampleRecord> samples;
    for (int i = 0; i < count; ++i) {
        SampleRecord sample
            = MakeSample(id, static_cast<std::uint8_t>(i % 60), static_cast<std::uint8_t>(90 + i % 11),
                static_cast<std::uint8_t>(30 + i % 200), static_cast<std::uint16_t>(i * 7));
        sample.minute = static_cast<std::uint8_t>((i / 60) % 60);
        sample.hour = static_cast<std::uint8_t>((i / 3600) % 24);
        samples.push_back(sample);
    }
    return samples;
}

QByteArray FileHeader(std::uint8_t recordingId, std::uint32_t count)
{
    QByteArray header;
    header.append(static_cast<char>(recordingId));
    for (int shift = 0; shift < 32; shift += 8)
        header.append(static_cast<char>((count >> shift) & 0xFF));
    return header;
}

} // namespace files_test
