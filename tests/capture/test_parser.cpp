// The frame parser on hand-made byte streams: frames in pieces, lengths 0 and 20, records of
// ID 0 and of several IDs, the byte order of each device type, length fields that do not fit the
// buffer, stray bytes before a frame, second copies of a frame and a frame cut short.
#include "app/records.h"
#include "capture/device_identity.h"
#include "capture/frame_parser.h"
#include "capture/protocol.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class RecordingParser : public CFrameParser {
public:
    void Feed(const Bytes& bytes)
    {
        for (std::uint8_t b : bytes)
            ParseByte(b);
    }
    std::vector<int> completions; // g_nFramesReceived at each complete frame
    int outOfMemory = 0;

protected:
    void OnFrameComplete(int framesReceived) override { completions.push_back(framesReceived); }
    void OnOutOfMemory() override { ++outOfMemory; }
};

SampleRecord Sample(int id, int second, int spo2 = 97)
{
    SampleRecord s;
    s.id = static_cast<std::uint8_t>(id);
    s.year = 24;
    s.month = 3;
    s.day = 15;
    s.hour = 13;
    s.minute = 45;
    s.second = static_cast<std::uint8_t>(second);
    s.spo2 = static_cast<std::uint8_t>(spo2);
    s.pulseRate = 72;
    s.extra = 300;
    return s;
}

// A data frame of the recorder with the records of samples, padded with extra data bytes.
Bytes Frame(const std::vector<SampleRecord>& samples, int deviceType, int padding = 0, std::uint16_t word = 0)
{
    Bytes data;
    for (const SampleRecord& s : samples) {
        const auto record = protocol::EncodeSampleRecord(s, deviceType);
        data.insert(data.end(), record.begin(), record.end());
    }
    data.insert(data.end(), static_cast<std::size_t>(padding), 0xEE);
    return protocol::BuildReply(0, word, data, 0x5A);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<SampleRecord> StoredSamples(int id)
{
    const auto index = static_cast<std::size_t>(id - 1);
    return { g_pIdSamples[index].begin(), g_pIdSamples[index].begin() + g_nIdSampleCount[index] };
}

class FrameParserTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearRecordingStores();
        g_nFramesReceived = 0;
        g_nDeviceType = 2;
    }
    void TearDown() override { ClearRecordingStores(); }

    RecordingParser parser;
};

struct StreamCase {
    std::string name;
    Bytes stream;
    std::vector<std::vector<SampleRecord>> expectedById; // index ID - 1 for IDs 1 to 4
    int frames;
};

class ParserStreams : public FrameParserTest, public testing::WithParamInterface<StreamCase> { };

TEST_P(ParserStreams, StoresEveryRecordOfItsIdInArrivalOrder)
{
    const StreamCase& c = GetParam();
    parser.Feed(c.stream);

    std::vector<int> expectedCompletions;
    for (int i = 1; i <= c.frames; ++i)
        expectedCompletions.push_back(i);
    EXPECT_EQ(parser.completions, expectedCompletions);
    for (int id = 1; id <= 4; ++id) {
        const auto& expected = c.expectedById[static_cast<std::size_t>(id - 1)];
        EXPECT_EQ(StoredSamples(id), expected) << "ID " << id;
        EXPECT_EQ(g_pIdSamples[static_cast<std::size_t>(id - 1)].empty(), expected.empty()) << "ID " << id;
    }
    EXPECT_EQ(parser.m_nRxPos, 0) << "the stream ends at a frame boundary";
}

const SampleRecord kA = Sample(3, 1);
const SampleRecord kB = Sample(1, 2, 91);
const SampleRecord kC = Sample(3, 3, 88);
const SampleRecord kD = Sample(4, 4);

INSTANTIATE_TEST_SUITE_P(Frames, ParserStreams,
    testing::Values(StreamCase { "OneRecord", Frame({ kA }, 2), { {}, {}, { kA }, {} }, 1 },
        StreamCase { "EmptyFrame", Frame({}, 2), { {}, {}, {}, {} }, 1 },
        // L = 20: two records, the last four data bytes are ignored.
        StreamCase { "LengthTwenty", Frame({ kA, kC }, 2, 4), { {}, {}, { kA, kC }, {} }, 1 },
        StreamCase { "IdZeroSkipped", Frame({ Sample(0, 9), kA }, 2), { {}, {}, { kA }, {} }, 1 },
        StreamCase { "SeveralIdsMixed", Frame({ kA, kB, kC, kD }, 2), { { kB }, {}, { kA, kC }, { kD } }, 1 },
        StreamCase { "FramesBackToBack", Concat({ Frame({ kA }, 2), Frame({}, 2), Frame({ kB, kC }, 2) }),
            { { kB }, {}, { kA, kC }, {} }, 3 },
        // One stray byte before a frame costs no data.
        StreamCase { "StrayByteBeforeFrame", Concat({ Frame({ kA }, 2), { 0x00 }, Frame({ kB }, 2) }),
            { { kB }, {}, { kA }, {} }, 2 },
        StreamCase {
            "StraySyncByteBeforeFrame", Concat({ { 0x55 }, Frame({ kA }, 2) }), { {}, {}, { kA }, {} }, 1 },
        StreamCase { "NoiseBeforeFrame", Concat({ { 0x12, 0x34, 0xAA, 0x55, 0x00 }, Frame({ kA }, 2) }),
            { {}, {}, { kA }, {} }, 1 },
        // A second copy of the frame just completed is neither stored nor counted.
        StreamCase { "SecondCopyOfAFrame",
            Concat({ Frame({ kA, kB }, 2), Frame({ kA, kB }, 2), Frame({ kC }, 2) }),
            { { kB }, {}, { kA, kC }, {} }, 2 },
        StreamCase { "ThirdCopyOfAFrame", Concat({ Frame({ kD }, 2), Frame({ kD }, 2), Frame({ kD }, 2) }),
            { {}, {}, {}, { kD } }, 1 },
        // Frames without samples are counted every time, and only the frame just before counts.
        StreamCase { "RepeatedFramesWithoutSamples",
            Concat({ Frame({}, 2), Frame({}, 2), Frame({ Sample(0, 9) }, 2), Frame({ Sample(0, 9) }, 2) }),
            { {}, {}, {}, {} }, 4 },
        StreamCase { "SameFrameAfterAnotherOne",
            Concat({ Frame({ kA }, 2), Frame({ kB }, 2), Frame({ kA }, 2) }), { { kB }, {}, { kA, kA }, {} },
            3 }),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST_F(FrameParserTest, FrameCompletesAtItsTrailerByteWhateverThePieces)
{
    const Bytes frame = Frame({ kA, kB }, 2);
    const std::size_t firstCut = 4, secondCut = 15; // inside the header, inside the data
    parser.Feed(Bytes(frame.begin(), frame.begin() + firstCut));
    parser.Feed(Bytes(frame.begin() + firstCut, frame.begin() + secondCut));
    EXPECT_TRUE(parser.completions.empty());
    EXPECT_EQ(g_nIdSampleCount[2], 0);
    parser.Feed(Bytes(frame.begin() + secondCut, frame.end() - 1));
    EXPECT_TRUE(parser.completions.empty()) << "the trailer byte completes the frame";
    EXPECT_EQ(g_nIdSampleCount[2], 1) << "records are decoded with the last data byte";
    parser.Feed({ frame.back() });
    EXPECT_EQ(parser.completions, std::vector<int> { 1 });
    EXPECT_EQ(g_nFramesReceived.load(), 1);
}

TEST_F(FrameParserTest, WordOfTheHeaderIsKeptAsSoonAsItArrives)
{
    const Bytes frame = Frame({ kA }, 2, 0, protocol::kEndWordLast);
    parser.Feed(Bytes(frame.begin(), frame.begin() + 4));
    EXPECT_EQ(parser.m_nLastFrameWord.load(), 0);
    parser.Feed({ frame[4] });
    EXPECT_EQ(parser.m_nLastFrameWord.load(), protocol::kEndWordLast);
    EXPECT_TRUE(parser.IsFrameInProgress());
    parser.Feed(Bytes(frame.begin() + 5, frame.end()));
    EXPECT_FALSE(parser.IsFrameInProgress());
    EXPECT_EQ(g_nIdSampleCount[2], 1);
}

// The record of ID 5, year 24 and nothing else is the 64-bit value 0x0C05.
struct ByteOrderCase {
    int deviceType;
    std::array<std::uint8_t, 8> record;
};

class RecordByteOrder : public FrameParserTest, public testing::WithParamInterface<ByteOrderCase> { };

TEST_P(RecordByteOrder, RecordIsReadInTheOrderOfTheDeviceType)
{
    g_nDeviceType = GetParam().deviceType;
    parser.Feed(protocol::BuildReply(0, 0, GetParam().record));
    ASSERT_EQ(g_nIdSampleCount[4], 1);
    EXPECT_EQ(g_pIdSamples[4][0].year, 24);
    EXPECT_EQ(g_pIdSamples[4][0].spo2, 0);
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes, RecordByteOrder,
    testing::Values(ByteOrderCase { 1, { 0, 0, 0, 0, 0, 0, 0x0C, 0x05 } },
        ByteOrderCase { 2, { 0x05, 0x0C, 0, 0, 0, 0, 0, 0 } },
        ByteOrderCase { 3, { 0, 0, 0, 0, 0, 0, 0x0C, 0x05 } },
        ByteOrderCase { 14, { 0x05, 0x0C, 0, 0, 0, 0, 0, 0 } }));

TEST_F(FrameParserTest, LengthFieldBeyondTheBufferDropsTheHeaderAndTheNextFrameIsRead)
{
    for (const std::uint16_t length : { std::uint16_t { 4193 }, std::uint16_t { 0xFFFF } }) {
        ClearRecordingStores();
        parser.ResetParser(); // a download of its own: the good frame below is no second copy
        parser.completions.clear();
        g_nFramesReceived = 0;
        // A header that announces more than the buffer holds, then that many bytes of filler
        // that do not look like a header, then a good frame.
        Bytes stream { 0x55, 0xAA, 0x00, 0x00, 0x01, static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length & 0xFF) };
        stream.insert(stream.end(), 5000, 0x11);
        parser.Feed(Concat({ stream, Frame({ kA }, 2) }));
        EXPECT_EQ(parser.completions, std::vector<int> { 1 }) << length;
        EXPECT_EQ(StoredSamples(3), std::vector<SampleRecord> { kA }) << length;
    }
}

TEST_F(FrameParserTest, LargestFrameThatFitsIsDecodedWhole)
{
    std::vector<SampleRecord> samples;
    for (int i = 0; i < 524; ++i) // 4,192 data bytes
        samples.push_back(Sample(7, i % 60));
    parser.Feed(Frame(samples, 2));
    EXPECT_EQ(parser.completions, std::vector<int> { 1 });
    EXPECT_EQ(StoredSamples(7), samples);
}

TEST_F(FrameParserTest, IdBufferStopsAtTheCapacityOfTheCurrentRecording)
{
    g_pIdSamples[1].assign(kMaxSamples - 1, Sample(2, 0));
    g_nIdSampleCount[1] = kMaxSamples - 1;
    const SampleRecord last = Sample(2, 1), beyond = Sample(2, 2);
    parser.Feed(Frame({ last, beyond, kA }, 2));
    EXPECT_EQ(g_nIdSampleCount[1], kMaxSamples);
    EXPECT_EQ(g_pIdSamples[1].back(), last);
    EXPECT_EQ(StoredSamples(3), std::vector<SampleRecord> { kA }) << "records after a dropped one are kept";
    EXPECT_EQ(parser.outOfMemory, 0);
}

// The answer to a request stops part-way and the frame is asked for again: the part that came
// is dropped, and the new answer is read from its own header.
TEST_F(FrameParserTest, DroppedPartialFrameLeavesTheResentFrameWhole)
{
    std::vector<SampleRecord> samples;
    for (int i = 0; i < 16; ++i)
        samples.push_back(Sample(1, i, 90 + i % 8));
    const Bytes frame = Frame(samples, 2);
    parser.Feed(Frame({ kA }, 2));
    parser.Feed(Bytes(frame.begin(), frame.begin() + 50));
    parser.DropPartialFrame();
    parser.Feed(frame);
    EXPECT_EQ(parser.completions, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(StoredSamples(1), samples);
    EXPECT_EQ(StoredSamples(3), std::vector<SampleRecord> { kA });
    EXPECT_EQ(parser.m_nRxPos, 0);
}

TEST_F(FrameParserTest, ResetForgetsAHalfReceivedFrame)
{
    const Bytes frame = Frame({ kA }, 2, 0, protocol::kEndWordStop);
    parser.Feed(Bytes(frame.begin(), frame.begin() + 10));
    parser.ResetParser();
    EXPECT_EQ(parser.m_nLastFrameWord.load(), 0);
    EXPECT_FALSE(parser.IsFrameInProgress());
    parser.Feed(Frame({ kB }, 2));
    EXPECT_EQ(StoredSamples(1), std::vector<SampleRecord> { kB });
    EXPECT_EQ(g_nIdSampleCount[2], 0);
}

} // namespace
