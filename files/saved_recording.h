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
    // Every recording the store can hold is written and read back: six days at one sample a second.
    static constexpr std::uint32_t kMaxFileSamples = kMaxSamples;
    static constexpr int kMaxRecordingId = 128;
    // The length window of a file of N samples: 11 N + 7 to 11 N + 129 bytes, a title of up to
    // 60 UTF-16 units. A longer title is cut to that length when it is read and when it is written.
    static constexpr int kMaxTitleUnits = 60;
    static constexpr std::size_t kMinTitleBytes = 2;
    static constexpr std::size_t kMaxTitleBytes = 4 + 2 * kMaxTitleUnits;
    static constexpr std::size_t kMaxFileSize = kHeaderSize + kSampleSize * kMaxFileSamples + kMaxTitleBytes;

    // What a file holds once it passed every check. The records are those of the file's bytes and
    // live as long as they do.
    struct Contents {
        std::uint8_t recordingId = 0;
        std::span<const std::uint8_t> records; // count x 11 bytes
        QString title;

        std::size_t Count() const { return records.size() / kSampleSize; }
        // Decodes the Count() samples into target, oldest first.
        void CopySamples(SampleRecord* target) const;
        std::vector<SampleRecord> Samples() const;
    };

    enum class ReadResult {
        Accepted,
        Rejected, // empty, too short or too long for its count, an implausible ID or sample
        TitleBeyondEnd, // the title's length field promises more than the file holds
    };

    // The file's bytes: the recording ID, count samples and the title, cut to kMaxTitleUnits.
    static QByteArray Encode(
        std::uint8_t recordingId, const SampleRecord* samples, int count, const QString& title);

    // Judges a whole file and, when accepted, fills contents. Nothing is allocated for the samples:
    // they are checked where they stand and decoded by the caller.
    static ReadResult Decode(std::span<const std::uint8_t> file, Contents& contents);

    // Whether the six values, the year taken as 2000 + year, form a real date and time.
    static bool IsRealDateTime(const SampleRecord& sample);
    static bool IsPlausibleSample(const SampleRecord& sample);

    // At most kMaxTitleUnits units, never ending in the first half of a surrogate pair.
    static QString FileTitle(const QString& title);

    // The written form of an archive string.
    static QByteArray EncodeArchiveString(const QString& text);
};
