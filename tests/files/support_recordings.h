// Small recordings and crafted saved-recording files for the file tests.
#pragma once

#include "app/records.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace files_test {

// A plausible sample of recording id: 21 July 2010, 10:20 and the given second.
SampleRecord MakeSample(std::uint8_t id, std::uint8_t second, std::uint8_t spo2 = 97,
    std::uint8_t pulseRate = 72, std::uint16_t extra = 0x1A5);

std::vector<SampleRecord> MakeRecording(std::uint8_t id, int count);

// The file's header for a recording ID and a count, as the reader sees it.
QByteArray FileHeader(std::uint8_t recordingId, std::uint32_t count);

inline std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return { reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()) };
}

} // namespace files_test
