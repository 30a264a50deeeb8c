#include "support_recording.h"

SampleRecord TestSample(int index, int spo2, int pulseRate)
{
    SampleRecord sample;
    sample.id = 3;
    sample.year = 11;
    sample.month = 12;
    const int seconds = 23 * 3600 + index;
    sample.day = static_cast<std::uint8_t>(12 + seconds / 86400);
    sample.hour = static_cast<std::uint8_t>(seconds / 3600 % 24);
    sample.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
    sample.second = static_cast<std::uint8_t>(seconds % 60);
    sample.spo2 = static_cast<std::uint8_t>(spo2);
    sample.pulseRate = static_cast<std::uint8_t>(pulseRate);
    return sample;
}

void LoadRecording(int count, const std::function<std::pair<int, int>(int)>& values)
{
    for (int i = 0; i < count; ++i) {
        const auto [spo2, pulseRate] = values(i);
        g_Samples[i] = TestSample(i, spo2, pulseRate);
    }
    g_nSampleCount = count;
}

void LoadConstantRecording(int count, int spo2, int pulseRate)
{
    LoadRecording(count, [&](int) { return std::pair(spo2, pulseRate); });
}
