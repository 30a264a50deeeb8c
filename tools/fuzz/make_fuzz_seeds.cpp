// Writes the binary seed corpora of the fuzz targets with the program's own encoders and the
// recorder simulator, so that every seed is a reply, a frame stream or a saved file the real code
// makes or reads:
//
//   make_fuzz_seeds SOURCE_DIR
//
// It replaces the files it writes under SOURCE_DIR/capture/fuzz/corpus and
// SOURCE_DIR/tools/fuzz/corpus. The launcher's seeds are text and written by hand.
#include "capture/protocol.h"
#include "files/saved_recording.h"
#include "platform/codepage.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& bytes, std::span<const std::uint8_t> more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        Append(bytes, part);
    return bytes;
}

Bytes FromByteArray(const QByteArray& array)
{
    return Bytes(array.begin(), array.end());
}

// The data frames a recorder of this type sends for these recordings, recordsPerFrame to a frame.
Bytes DataFrames(int deviceType, std::map<int, std::vector<SampleRecord>> recordings, int recordsPerFrame)
{
    recsim::RecorderConfig config;
    config.deviceType = deviceType;
    config.recordings = std::move(recordings);
    config.recordsPerFrame = recordsPerFrame;
    const recsim::RecorderSim recorder(config);
    Bytes frames;
    for (int frame = 0; frame < recorder.FrameCount(); ++frame)
        Append(frames, recorder.DataFrame(frame));
    return frames;
}

Bytes EncodedRecords(const std::vector<SampleRecord>& samples, int deviceType)
{
    Bytes records;
    for (const SampleRecord& sample : samples)
        Append(records, protocol::EncodeSampleRecord(sample, deviceType));
    return records;
}

class SeedWriter {
public:
    SeedWriter(const QString& sourceDir, const QString& corpus)
        : m_dir(sourceDir + "/" + corpus)
    {
        QDir().mkpath(m_dir);
    }

    void Write(const char* name, const Bytes& bytes)
    {
        QFile file(m_dir + "/" + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
                != static_cast<qint64>(bytes.size())) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", qPrintable(m_dir), name);
            m_failed = true;
        }
    }

    bool Failed() const { return m_failed; }

private:
    QString m_dir;
    bool m_failed = false;
};

// The frame parser's input: one byte that picks the device type (an index into the fuzzer's
// table 0, 1, 2, 3, 4, 11, 14), then the bytes received.
bool WriteFrameParserSeeds(const QString& sourceDir)
{
    SeedWriter seeds(sourceDir, "capture/fuzz/corpus/fuzz_frame_parser");
    seeds.Write("type1-frames-ending-with-last-word",
        Join({ { 1 }, DataFrames(1, { { 1, recsim::MakeRecording(1, 6) } }, 4) }));
    // A stray 0x55 before the first frame and a stray 0x00 between the frames.
    const Bytes twoIds
        = DataFrames(2, { { 3, recsim::MakeRecording(3, 3) }, { 127, recsim::MakeRecording(127, 2) } }, 3);
    const std::size_t firstFrame = protocol::kHeaderSize + 3 * protocol::kRecordSize + 1;
    Bytes strayBytes { 2, protocol::kSync0 };
    strayBytes.insert(strayBytes.end(), twoIds.begin(), twoIds.begin() + firstFrame);
    strayBytes.push_back(0x00);
    strayBytes.insert(strayBytes.end(), twoIds.begin() + firstFrame, twoIds.end());
    seeds.Write("type2-two-ids-with-stray-bytes", strayBytes);
    // A record of ID 0 (skipped) and three bytes that make no whole record, in a frame that stops.
    auto samples = recsim::MakeRecording(5, 2);
    samples[0].id = 0;
    Bytes data = EncodedRecords(samples, 3);
    Append(data, Bytes { 0xEE, 0xEE, 0xEE });
    seeds.Write("type3-id0-and-leftover-bytes",
        Join({ { 3 }, protocol::BuildReply(0, protocol::kEndWordStop, data) }));
    // A header whose length cannot fit the frame buffer, then a frame the parser must still find.
    const auto tooLong = static_cast<std::uint16_t>(protocol::kMaxFrameDataLength + 1);
    const Bytes oversized { protocol::kSync0, protocol::kSync1, 0, 0, 0,
        static_cast<std::uint8_t>(tooLong >> 8), static_cast<std::uint8_t>(tooLong & 0xFF) };
    seeds.Write("type14-oversized-length-then-frame",
        Join({ { 6 }, oversized, DataFrames(14, { { 9, recsim::MakeRecording(9, 1) } }, 1) }));
    return !seeds.Failed();
}

// The protocol fuzzer judges its whole input as a reply; its first byte (modulo 16) is also the
// device type of the records after it, and its top bit the link of the frame request after it.
bool WriteProtocolSeeds(const QString& sourceDir)
{
    SeedWriter seeds(sourceDir, "tools/fuzz/corpus/fuzz_protocol");
    recsim::RecorderConfig config;
    config.deviceType = 3;
    config.announcedBaud = 115200;
    config.version1 = { 2, 1, 7 };
    seeds.Write("device-info-reply", recsim::DeviceInfoReply(config));
    Bytes shortInfo = recsim::DeviceInfoReply(config);
    shortInfo.resize(shortInfo.size() - 2);
    shortInfo[6] = protocol::kDeviceInfoLength - 1;
    seeds.Write("device-info-reply-short-length", shortInfo);
    seeds.Write("status-reply", recsim::StatusReply(12, 1, 2));
    seeds.Write("delete-acknowledgement", recsim::Acknowledgement(protocol::kDeleteAckWord));
    seeds.Write("clock-acknowledgement", recsim::Acknowledgement(protocol::kClockAckWord));
    seeds.Write("type1-records", Join({ { 1 }, EncodedRecords(recsim::MakeRecording(4, 3), 1) }));
    seeds.Write("type2-records", Join({ { 2 }, EncodedRecords(recsim::MakeRecording(127, 2), 2) }));
    const auto request = protocol::BuildRequestFrameCommand(0x0102, 3, true);
    seeds.Write("type3-serial-frame-request", Join({ { 0x80 | 3 }, Bytes(request.begin(), request.end()) }));
    return !seeds.Failed();
}

// The recording number a saved file of these samples carries in its header.
std::uint8_t RecordingIdOf(const std::vector<SampleRecord>& samples)
{
    return samples.empty() ? 0 : samples.front().id;
}

// A saved file whose title is written in the 8-bit form of the archive string.
Bytes SavedFileWith8BitTitle(const std::vector<SampleRecord>& samples, const QByteArray& title)
{
    const QByteArray withoutTitle = SavedRecordingFile::Encode(
        RecordingIdOf(samples), samples.data(), static_cast<int>(samples.size()), {})
                                        .chopped(SavedRecordingFile::EncodeArchiveString({}).size());
    Bytes file = FromByteArray(withoutTitle);
    file.push_back(static_cast<std::uint8_t>(title.size()));
    Append(file, FromByteArray(title));
    return file;
}

bool WriteSavedRecordingSeeds(const QString& sourceDir)
{
    SeedWriter seeds(sourceDir, "tools/fuzz/corpus/fuzz_saved_recording");
    const auto three = recsim::MakeRecording(7, 3);
    const auto save = [](const std::vector<SampleRecord>& samples, int count, const QString& title) {
        return FromByteArray(
            SavedRecordingFile::Encode(RecordingIdOf(samples), samples.data(), count, title));
    };
    seeds.Write("three-samples", save(three, 3, "ReportTitle"));
    seeds.Write("one-sample-empty-title", save(recsim::MakeRecording(128, 1), 1, {}));
    seeds.Write("no-samples", save(three, 0, "T"));
    seeds.Write("longest-title", save(three, 2, QString(60, QChar(u'\u00e9'))));
    seeds.Write("western-8bit-title",
        SavedFileWith8BitTitle(
            three, platform::ToCodePage(QString::fromUtf8("Caf\u00e9"), platform::kCodePageWestern)));
    seeds.Write("chinese-8bit-title",
        SavedFileWith8BitTitle(
            three, platform::ToCodePage(QString::fromUtf8("\u62a5\u544a"), platform::kCodePageChinese)));
    return !seeds.Failed();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_DIR\n");
        return 2;
    }
    const QString sourceDir = QString::fromLocal8Bit(argv[1]);
    // Every corpus is written, even after one failed.
    const bool frames = WriteFrameParserSeeds(sourceDir);
    const bool replies = WriteProtocolSeeds(sourceDir);
    const bool files = WriteSavedRecordingSeeds(sourceDir);
    return frames && replies && files ? 0 : 1;
}
