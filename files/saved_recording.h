// The saved-recording file: the recording number, the samples and the report title, little-endian,
// without magic number, version or checksum. A file is recognised only by its length and by the
// plausibility of every sample.
//
//   u8 recording ID | u32 N | N x 11-byte sample | report title as an archive string
//
// Sample: id, year (after 2000), month, day, hour, minute, second, spo2, pulseRate (u8 each),
// extra (u16). Title: FF FE FF, the length in UTF-16 units (one byte below 255, else FF and a u16
// below 0xFFFE, else FF FFFF and a u32), the units. The reader also takes the 8-bit form of the
// same scheme, converted from the code page in force.
#pragma once

#include "app/records.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class SavedRecordingFile {
public:
    static constexpr std::size_t kHeaderSize = 5;
    static constexpr std::size_t kSampleSize = 11;
    static constexpr std::uint32_t kMaxFileSamples = 259200; // three days at one sample per second
    static constexpr int kMaxRecordingId = 128;
    // The length window of a file of N samples: 11 N + 7 to 11 N + 129 bytes, a title of up to
    // 60 UTF-16 characters.
    static constexpr std::size_t kMinTitleBytes = 2;
    static constexpr std::size_t kMaxTitleBytes = 124;
    static constexpr std::size_t kMaxFileSize = kHeaderSize + kSampleSize * kMaxFileSamples + kMaxTitleBytes;

    // What a file holds once it passed every check.
    struct Contents {
        std::uint8_t recordingId = 0;
        std::vector<SampleRecord> samples;
        QString title;
    };

    enum class ReadResult {
        Accepted,
        Rejected, // empty, too short or too long for its count, an implausible ID or sample
        TitleBeyondEnd, // the title's length field promises more than the file holds
    };

    // The file's bytes: the recording ID is the id of the first sample (samples[0] is read even
    // when count is 0, as the store always holds it), then count samples and the title.
    static QByteArray Encode(const SampleRecord* samples, int count, const QString& title);

    // Judges a whole file and, when accepted, fills contents. Nothing is allocated before the
    // count has passed its bound and the length window.
    static ReadResult Decode(std::span<const std::uint8_t> file, Contents& contents);

    // Whether the six values, the year taken as 2000 + year, form a real date and time.
    static bool IsRealDateTime(const SampleRecord& sample);
    static bool IsPlausibleSample(const SampleRecord& sample);

    // The written form of an archive string.
    static QByteArray EncodeArchiveString(const QString& text);
};
