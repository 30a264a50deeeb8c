#include "capture/device_identity.h"
#include "capture/protocol.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace protocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const Command& command)
{
    return Bytes(command.begin(), command.end());
}

constexpr ClockFields kMarch15 { 2024, 3, 15, 13, 45, 30 };
constexpr std::uint32_t kMarch15Packed = PackDateTime(kMarch15);
constexpr auto kMarch15Bytes = PackedDateTimeBytes(kMarch15Packed);

struct CommandCase {
    const char* name;
    Command command;
    Bytes expected;
};

class CommandBytes : public testing::TestWithParam<CommandCase> { };

TEST_P(CommandBytes, MatchRecorderProtocol)
{
    EXPECT_EQ(ToBytes(GetParam().command), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Protocol, CommandBytes,
    testing::Values(CommandCase { "Stop", BuildStopCommand(), { 0x55, 0xAA, 0xF3, 0x00, 0x00, 0xF3 } },
        CommandCase { "DeviceInfo", BuildDeviceInfoCommand(), { 0x55, 0xAA, 0xFD, 0x00, 0x00, 0xFD } },
        CommandCase { "Status", BuildStatusCommand(), { 0x55, 0xAA, 0xFE, 0x00, 0x00, 0xFE } },
        CommandCase { "Frame300Bluetooth", BuildRequestFrameCommand(300, 3, false),
            { 0x55, 0xAA, 0xFA, 0x01, 0x2C, 0x27 } },
        CommandCase { "Frame300SerialType2", BuildRequestFrameCommand(300, 2, true),
            { 0x55, 0xAA, 0xFA, 0x01, 0x2C, 0x27 } },
        CommandCase { "Frame300SerialType3", BuildRequestFrameCommand(300, 3, true),
            { 0x55, 0xAA, 0xFA, 0x2C, 0x01, 0x27 } },
        CommandCase { "Frame65536SendsLow16Bits", BuildRequestFrameCommand(0x10001, 2, true),
            { 0x55, 0xAA, 0xFA, 0x00, 0x01, 0xFB } },
        CommandCase { "DeleteId5SpO2Pulse", BuildDeleteDataCommand(5, kDeleteSpO2PulseData),
            { 0x55, 0xAA, 0xF4, 0x10, 0x05, 0x09 } },
        CommandCase { "DeleteEverything", BuildDeleteDataCommand(kDeleteAllIds, kDeleteAllData),
            { 0x55, 0xAA, 0xF4, 0x00, 0x00, 0xF4 } },
        CommandCase { "SetDate", BuildSetDateCommand(kMarch15Bytes[0], kMarch15Bytes[1]),
            { 0x55, 0xAA, 0xF7, 0xD8, 0xBC, 0x8B } },
        CommandCase { "SetTime", BuildSetTimeCommand(kMarch15Bytes[2], kMarch15Bytes[3]),
            { 0x55, 0xAA, 0xF8, 0xD6, 0x7A, 0x48 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackDateTime, PacksFieldsLeastSignificantByteFirst)
{
    EXPECT_EQ(kMarch15Bytes, (std::array<std::uint8_t, 4> { 0xD8, 0xBC, 0xD6, 0x7A }));
    EXPECT_EQ(UnpackDateTime(kMarch15Packed), (ClockFields { 24, 3, 15, 13, 45, 30 }));
}

TEST(PackDateTime, YearIsCutToSixBitsAfter2000)
{
    EXPECT_EQ(PackDateTime({ 2064, 0, 0, 0, 0, 0 }), 0u);
    EXPECT_EQ(PackDateTime({ 2065, 0, 0, 0, 0, 0 }), 1u);
    // A year already taken modulo 2000 by the clock dialog packs the same way.
    EXPECT_EQ(PackDateTime({ 24, 3, 15, 13, 45, 30 }), kMarch15Packed);
}

TEST(PackDateTime, OutOfRangeFieldsDoNotSpillIntoTheirNeighbours)
{
    // month 17 keeps only its low 4 bits (1); the day above it stays 0.
    EXPECT_EQ(UnpackDateTime(PackDateTime({ 2000, 17, 0, 0, 0, 0 })), (ClockFields { 0, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(UnpackDateTime(PackDateTime({ 2000, 0, 0, 0, 64, 63 })), (ClockFields { 0, 0, 0, 0, 0, 63 }));
}

constexpr SampleRecord kId5Sample { 5, 24, 3, 15, 13, 45, 30, 97, 72, 0, 0 };

TEST(SampleRecordDecode, SameSampleFromBothByteOrders)
{
    const std::array<std::uint8_t, 8> fromType2 { 0x05, 0xCC, 0xBC, 0xD6, 0x7A, 0x61, 0x24, 0x00 };
    const std::array<std::uint8_t, 8> fromType1 { 0x00, 0x24, 0x61, 0x7A, 0xD6, 0xBC, 0xCC, 0x05 };
    EXPECT_EQ(DecodeSampleRecord(fromType2, 2), kId5Sample);
    EXPECT_EQ(DecodeSampleRecord(fromType1, 1), kId5Sample);
    EXPECT_EQ(EncodeSampleRecord(kId5Sample, 2), fromType2);
    EXPECT_EQ(EncodeSampleRecord(kId5Sample, 1), fromType1);
}

TEST(SampleRecordDecode, TopFieldsIncludingExtra)
{
    const std::array<std::uint8_t, 8> record { 0x01, 0x4C, 0x04, 0x00, 0x00, 0x62, 0x1E, 0x96 };
    const SampleRecord expected { 1, 24, 1, 1, 0, 0, 0, 98, 60, 0, 300 };
    EXPECT_EQ(DecodeSampleRecord(record, 2), expected);
    EXPECT_EQ(RecordId(record, 2), 1);
}

TEST(SampleRecordDecode, ByteOrderFollowsDeviceType)
{
    const auto lsbFirst = EncodeSampleRecord(kId5Sample, 2);
    const std::array<std::uint8_t, 8> msbFirst { lsbFirst[7], lsbFirst[6], lsbFirst[5], lsbFirst[4],
        lsbFirst[3], lsbFirst[2], lsbFirst[1], lsbFirst[0] };
    for (int type : { 1, 3, 4 })
        EXPECT_EQ(DecodeSampleRecord(msbFirst, type), kId5Sample) << "type " << type;
    for (int type : { 0, 2, 5, 11, 14, 255 })
        EXPECT_EQ(DecodeSampleRecord(lsbFirst, type), kId5Sample) << "type " << type;
}

TEST(SampleRecordDecode, EveryFieldAtItsLimitsRoundTrips)
{
    // Each field at 0, at its maximum and at a one-bit pattern, the others at their maximum:
    // a shift or mask off by one moves bits into a neighbour and breaks the round trip.
    const SampleRecord all { 127, 127, 15, 31, 31, 63, 63, 127, 255, 0, 511 };
    for (int type : { 1, 2 }) {
        EXPECT_EQ(DecodeSampleRecord(EncodeSampleRecord(all, type), type), all);
        for (int field = 0; field < 10; ++field) {
            SampleRecord s = all;
            std::uint8_t* fields[]
                = { &s.id, &s.year, &s.month, &s.day, &s.hour, &s.minute, &s.second, &s.spo2, &s.pulseRate };
            if (field < 9)
                *fields[field] = 1;
            else
                s.extra = 1;
            EXPECT_EQ(DecodeSampleRecord(EncodeSampleRecord(s, type), type), s) << "field " << field;
        }
    }
}

TEST(SampleRecordDecode, IdZeroMarksAnEmptyRecord)
{
    SampleRecord s = kId5Sample;
    s.id = 0;
    EXPECT_EQ(RecordId(EncodeSampleRecord(s, 2), 2), 0);
    EXPECT_EQ(RecordCount(20), 2u); // the last 4 data bytes of L = 20 carry no record
}

// A 38-byte reply with the given status byte, word and length.
Bytes Reply(std::uint8_t status, std::uint8_t byte3, std::uint8_t byte4, std::uint16_t length = 30)
{
    Bytes reply(kReplySize, 0);
    reply[0] = 0x55;
    reply[1] = 0xAA;
    reply[2] = status;
    reply[3] = byte3;
    reply[4] = byte4;
    reply[5] = static_cast<std::uint8_t>(length >> 8);
    reply[6] = static_cast<std::uint8_t>(length & 0xFF);
    return reply;
}

struct AcceptanceCase {
    const char* name;
    Bytes reply;
    bool deviceInfoHeader;
    bool deviceInfo;
    bool status;
    bool deleteAck;
    bool clockAck;
};

class ReplyAcceptance : public testing::TestWithParam<AcceptanceCase> { };

TEST_P(ReplyAcceptance, FollowsTheRulesOfEachReplyKind)
{
    const auto& c = GetParam();
    EXPECT_EQ(IsDeviceInfoHeaderAccepted(c.reply), c.deviceInfoHeader);
    EXPECT_EQ(IsDeviceInfoAccepted(c.reply), c.deviceInfo);
    EXPECT_EQ(DecodeDeviceInfo(c.reply).has_value(), c.deviceInfoHeader);
    EXPECT_EQ(IsStatusAccepted(c.reply), c.status);
    EXPECT_EQ(DecodeStatusReply(c.reply).has_value(), c.status);
    EXPECT_EQ(IsAcknowledgement(c.reply, kDeleteAckWord), c.deleteAck);
    EXPECT_EQ(IsAcknowledgement(c.reply, kClockAckWord), c.clockAck);
}

Bytes WithSync(Bytes reply, std::uint8_t b0, std::uint8_t b1)
{
    reply[0] = b0;
    reply[1] = b1;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(Protocol, ReplyAcceptance,
    testing::Values(
        // name, reply, info header, info, status, delete ack, clock ack
        AcceptanceCase { "WordFFFF", Reply(0x00, 0xFF, 0xFF), true, true, true, false, false },
        AcceptanceCase { "StatusBit2Ignored", Reply(0x04, 0xFF, 0xFF), true, true, true, false, false },
        AcceptanceCase { "HighStatusBitsIgnored", Reply(0xFC, 0xFF, 0xFF), true, true, true, false, false },
        AcceptanceCase { "StatusBit0Refused", Reply(0x01, 0xFF, 0xFF), false, false, false, false, false },
        AcceptanceCase { "StatusBit1Refused", Reply(0x02, 0xFF, 0xFF), false, false, false, false, false },
        AcceptanceCase { "OnlyByte4FF", Reply(0x00, 0x12, 0xFF), true, true, false, false, false },
        AcceptanceCase { "OnlyByte3FF", Reply(0x00, 0xFF, 0x12), true, true, true, false, false },
        AcceptanceCase { "Byte4FEForStatus", Reply(0x00, 0x12, 0xFE), false, false, true, false, false },
        AcceptanceCase { "NeitherByte", Reply(0x00, 0x12, 0x34), false, false, false, false, false },
        AcceptanceCase { "InfoLength28", Reply(0x00, 0xFF, 0xFF, 28), true, false, true, false, false },
        AcceptanceCase { "DeleteAckAnyStatus", Reply(0x03, 0xFF, 0xFA, 0), false, false, false, true, false },
        AcceptanceCase {
            "ClockAckAnyStatus", Reply(0xFF, 0xFF, 0xF9, 999), false, false, false, false, true },
        AcceptanceCase { "AckNeedsByte3FF", Reply(0x00, 0xFE, 0xFA), false, false, false, false, false },
        AcceptanceCase { "BadFirstSync", WithSync(Reply(0x00, 0xFF, 0xFA), 0x54, 0xAA), false, false, false,
            false, false },
        AcceptanceCase { "BadSecondSync", WithSync(Reply(0x00, 0xFF, 0xF9), 0x55, 0xAB), false, false, false,
            false, false },
        AcceptanceCase { "FourBytesOnly", Bytes { 0x55, 0xAA, 0x00, 0xFF }, true, false, true, false, false },
        AcceptanceCase { "Empty", Bytes {}, false, false, false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceInfoReply, DecodesTypeRateVersionsAndSecondNumber)
{
    Bytes reply = Reply(0x00, 0xFF, 0xFF);
    const Bytes fields { 0x00, 0x03, 0x00, 0x01, 0xC2, 0x00, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 10, 255 };
    std::copy(fields.begin(), fields.end(), reply.begin() + 7);
    const auto info = DecodeDeviceInfo(reply);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->deviceType, 3);
    EXPECT_EQ(info->baud, 115200u);
    EXPECT_EQ(info->info2, 0x12345678u);
    EXPECT_EQ(FormatVersion(info->version1), "1.2.3");
    EXPECT_EQ(FormatVersion(info->version2), "4.10.255");
    EXPECT_EQ(info->length, 30);
}

TEST(DeviceInfoReply, StoredIdentityDrivesTheFrameRequest)
{
    DeviceInfo info;
    info.deviceType = 3;
    info.baud = 57600;
    info.version1 = { 2, 0, 1 };
    StoreDeviceIdentity(info);
    EXPECT_EQ(g_nDeviceType, 3);
    EXPECT_EQ(g_dwDeviceBaud, 57600u);
    EXPECT_EQ(g_strDeviceVersion1, "2.0.1");
    EXPECT_EQ(g_strDeviceVersion2, "0.0.0");

    g_bSerialLink = 1;
    EXPECT_EQ(BuildRequestFrameForLink(300), BuildRequestFrameCommand(300, 3, true));
    g_bSerialLink = 0;
    EXPECT_EQ(BuildRequestFrameForLink(300), BuildRequestFrameCommand(300, 3, false));
    g_bSerialLink = 1;
    g_nDeviceType = 0;
}

TEST(StatusReply, CountsAreHighByteFirstAndSummed)
{
    Bytes reply = Reply(0x00, 0xFF, 0x00, 0);
    reply[9] = 0x00;
    reply[10] = 10;
    reply[13] = 0x00;
    reply[14] = 2;
    reply[17] = 0x01;
    reply[18] = 0x00;
    const auto counts = DecodeStatusReply(reply);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->framesAnnounced, 10);
    EXPECT_EQ(counts->countB, 2);
    EXPECT_EQ(counts->countC, 256);
    EXPECT_EQ(counts->Total(), 268);
}

TEST(ReplyBufferStore, KeepsOnlyTheFirst39BytesOfARead)
{
    ReplyBuffer buffer {};
    Bytes longRead(50);
    for (std::size_t i = 0; i < longRead.size(); ++i)
        longRead[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(StoreReply(buffer, longRead), 50u);
    EXPECT_EQ(buffer.front(), 1);
    EXPECT_EQ(buffer.back(), 39);

    // A later, shorter read replaces the buffer from its start and leaves no stale bytes.
    EXPECT_EQ(StoreReply(buffer, Bytes { 0x55, 0xAA }), 2u);
    EXPECT_EQ(buffer[1], 0xAA);
    EXPECT_TRUE(std::all_of(buffer.begin() + 2, buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(RecorderSide, ReplyLayoutAndRequestedFrame)
{
    const Bytes data { 1, 2, 3 };
    const Bytes reply = BuildReply(0x04, 0xFFFE, data, 0x77);
    EXPECT_EQ(reply, (Bytes { 0x55, 0xAA, 0x04, 0xFF, 0xFE, 0x00, 0x03, 1, 2, 3, 0x77 }));
    EXPECT_EQ(ReplyWord(reply), kEndWordLast);
    EXPECT_TRUE(IsEndWord(ReplyWord(reply)));
    EXPECT_FALSE(IsEndWord(0xFFFD));

    for (int type : { 2, 3 })
        for (bool serial : { true, false })
            EXPECT_EQ(
                RequestedFrameNumber(BuildRequestFrameCommand(0x1234, type, serial), type, serial), 0x1234);
    EXPECT_TRUE(IsValidCommand(BuildStatusCommand()));
    Command bad = BuildStatusCommand();
    bad[5] ^= 1;
    EXPECT_FALSE(IsValidCommand(bad));
}

struct EffectsCase {
    int deviceType;
    ByteOrder recordOrder;
    ByteOrder requestOrder;
    int paceMs;
    CopyOrder copyOrder;
    bool deleteList;
};

TEST(DeviceTypeTable, EveryTypeAndTheDefault)
{
    constexpr auto kMsb = ByteOrder::MostSignificantFirst;
    constexpr auto kLsb = ByteOrder::LeastSignificantFirst;
    constexpr auto kRev = CopyOrder::Reversed;
    constexpr auto kKeep = CopyOrder::StoredOrder;
    const EffectsCase cases[] = {
        { 1, kMsb, kMsb, 5, kRev, true },
        { 2, kLsb, kMsb, 8, kKeep, true },
        { 3, kMsb, kLsb, 5, kRev, false },
        { 4, kMsb, kMsb, 5, kRev, false },
        { 11, kLsb, kMsb, 8, kRev, false },
        { 14, kLsb, kMsb, 8, kKeep, true },
        { 0, kLsb, kMsb, 8, kKeep, false },
        { 5, kLsb, kMsb, 8, kKeep, false },
        { -1, kLsb, kMsb, 8, kKeep, false },
    };
    for (const auto& c : cases) {
        const auto e = EffectsOfDeviceType(c.deviceType);
        EXPECT_EQ(e.recordByteOrder, c.recordOrder) << c.deviceType;
        EXPECT_EQ(e.serialFrameRequestOrder, c.requestOrder) << c.deviceType;
        EXPECT_EQ(e.receiverPaceMs, c.paceMs) << c.deviceType;
        EXPECT_EQ(e.copyOrder, c.copyOrder) << c.deviceType;
        EXPECT_EQ(e.deleteIdListEnabled, c.deleteList) << c.deviceType;
    }
}

} // namespace
