// The recorder wire protocol: every byte exchanged with the recorder over the serial port or the
// Bluetooth library.
//
// The program always speaks first with a 6-byte command (0x55, 0xAA, command byte, p1, p2, 8-bit
// sum of the last three). The recorder answers with a reply or a data frame of one layout:
// 0x55, 0xAA, status byte, 16-bit word, 16-bit data length L (both high byte first), L data bytes
// and one trailer byte. Data frames carry 8-byte bit-packed sample records.
//
// The builders and decoders here are pure functions over bytes, safe to call from any thread and
// on any input: every reader takes a span of whatever was received and treats bytes past its end
// as 0, exactly as the zeroed reply buffers of the readers would hold them.
#pragma once

#include "app/records.h"
#include "capture/device_type.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace protocol {

inline constexpr std::uint8_t kSync0 = 0x55;
inline constexpr std::uint8_t kSync1 = 0xAA;

// Command bytes.
inline constexpr std::uint8_t CmdStop = 0xF3; // never answered
inline constexpr std::uint8_t CmdDeleteData = 0xF4; // acknowledged with word 0xFFFA
inline constexpr std::uint8_t CmdSetDate = 0xF7; // acknowledged with word 0xFFF9
inline constexpr std::uint8_t CmdSetTime = 0xF8; // acknowledged with word 0xFFF9
inline constexpr std::uint8_t CmdRequestFrame = 0xFA; // answered by one data frame
inline constexpr std::uint8_t CmdDeviceInfo = 0xFD; // answered by the device-information reply
inline constexpr std::uint8_t CmdStatus = 0xFE; // answered by the status reply

inline constexpr std::size_t kCommandSize = 6;
using Command = std::array<std::uint8_t, kCommandSize>;

inline constexpr std::size_t kHeaderSize = 7; // sync, status, word, length
inline constexpr std::size_t kReplySize = 38; // device information, status and acknowledgements
// The reply buffer of the device-information and status readers. A serial read brings everything
// queued at the port; only its first kReplyBufferSize bytes are kept.
inline constexpr std::size_t kReplyBufferSize = 39;
using ReplyBuffer = std::array<std::uint8_t, kReplyBufferSize>;

inline constexpr int kDeviceInfoLength = 30;
inline constexpr std::uint16_t kDeleteAckWord = 0xFFFA;
inline constexpr std::uint16_t kClockAckWord = 0xFFF9;
inline constexpr std::uint16_t kEndWordLast = 0xFFFE; // ends the download
inline constexpr std::uint16_t kEndWordStop = 0xFFFC; // ends the download as well

inline constexpr std::size_t kRecordSize = 8;
inline constexpr std::size_t kFrameBufferSize = 4200;
inline constexpr std::size_t kMaxFrameDataLength = kFrameBufferSize - kHeaderSize - 1; // 4,192

inline constexpr int kDeleteAllIds = 0; // ID 0 in a delete command: every recording
inline constexpr int kDeleteAllData = 0; // data type 0: all data
inline constexpr int kDeleteSpO2PulseData = 1; // data type 1: SpO2 and pulse-rate data

// --- Commands -----------------------------------------------------------------------------------

constexpr Command BuildCommand(std::uint8_t command, std::uint8_t p1, std::uint8_t p2)
{
    return { kSync0, kSync1, command, p1, p2, static_cast<std::uint8_t>(command + p1 + p2) };
}

constexpr Command BuildStopCommand()
{
    return BuildCommand(CmdStop, 0, 0);
}
constexpr Command BuildDeviceInfoCommand()
{
    return BuildCommand(CmdDeviceInfo, 0, 0);
}
constexpr Command BuildStatusCommand()
{
    return BuildCommand(CmdStatus, 0, 0);
}

// The low 16 bits of frameNumber go out low byte first only on the serial link with a device
// type whose table entry says so (type 3); otherwise high byte first.
constexpr Command BuildRequestFrameCommand(int frameNumber, int deviceType, bool serialLink)
{
    const auto high = static_cast<std::uint8_t>((frameNumber >> 8) & 0xFF);
    const auto low = static_cast<std::uint8_t>(frameNumber & 0xFF);
    const bool lowFirst = serialLink
        && EffectsOfDeviceType(deviceType).serialFrameRequestOrder == ByteOrder::LeastSignificantFirst;
    return lowFirst ? BuildCommand(CmdRequestFrame, low, high) : BuildCommand(CmdRequestFrame, high, low);
}

// id 0 (kDeleteAllIds) deletes every recording; dataType 0 all data, 1 SpO2 and pulse-rate data.
constexpr Command BuildDeleteDataCommand(int id, int dataType)
{
    const auto p1 = static_cast<std::uint8_t>(((dataType << 4) | ((id >> 8) & 0x0F)) & 0xFF);
    return BuildCommand(CmdDeleteData, p1, static_cast<std::uint8_t>(id & 0xFF));
}

// --- Packed date and time of the clock commands -----------------------------------------------

struct ClockFields {
    int year = 0; // as entered; only (year modulo 2000) & 0x3F is sent
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const ClockFields&, const ClockFields&) = default;
};

// D := y | M << 6 | d << 10 | h << 15 | m << 20 | s << 26, every field cut to its width first.
constexpr std::uint32_t PackDateTime(const ClockFields& f)
{
    const auto cut
        = [](int value, int width) { return static_cast<std::uint32_t>(value) & ((1u << width) - 1u); };
    return cut(f.year % 2000, 6) | cut(f.month, 4) << 6 | cut(f.day, 5) << 10 | cut(f.hour, 5) << 15
        | cut(f.minute, 6) << 20 | cut(f.second, 6) << 26;
}

// The inverse of PackDateTime; the year comes back as years after 2000 (0 to 63).
constexpr ClockFields UnpackDateTime(std::uint32_t packed)
{
    const auto field = [packed](int first, int width) {
        return static_cast<int>((packed >> first) & ((1u << width) - 1u));
    };
    return { field(0, 6), field(6, 4), field(10, 5), field(15, 5), field(20, 6), field(26, 6) };
}

// The four bytes of the packed value, least significant first: bytes 0 and 1 go with CmdSetDate,
// bytes 2 and 3 with CmdSetTime.
constexpr std::array<std::uint8_t, 4> PackedDateTimeBytes(std::uint32_t packed)
{
    return { static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
        static_cast<std::uint8_t>((packed >> 16) & 0xFF), static_cast<std::uint8_t>(packed >> 24) };
}

constexpr Command BuildSetDateCommand(std::uint8_t b0, std::uint8_t b1)
{
    return BuildCommand(CmdSetDate, b0, b1);
}
constexpr Command BuildSetTimeCommand(std::uint8_t b2, std::uint8_t b3)
{
    return BuildCommand(CmdSetTime, b2, b3);
}

// --- Reading replies ----------------------------------------------------------------------------

// Byte i of what was received, 0 past its end (the reply buffers are zeroed before each read).
constexpr std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t i)
{
    return i < bytes.size() ? bytes[i] : 0;
}

// Bytes 3-4, high byte first.
constexpr std::uint16_t ReplyWord(std::span<const std::uint8_t> reply)
{
    return static_cast<std::uint16_t>(ByteAt(reply, 3) << 8 | ByteAt(reply, 4));
}

// Bytes 5-6, high byte first.
constexpr std::uint16_t ReplyLength(std::span<const std::uint8_t> reply)
{
    return static_cast<std::uint16_t>(ByteAt(reply, 5) << 8 | ByteAt(reply, 6));
}

constexpr std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(ByteAt(bytes, offset) << 8 | ByteAt(bytes, offset + 1));
}

constexpr std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return std::uint32_t { ByteAt(bytes, offset) } << 24 | std::uint32_t { ByteAt(bytes, offset + 1) } << 16
        | std::uint32_t { ByteAt(bytes, offset + 2) } << 8 | std::uint32_t { ByteAt(bytes, offset + 3) };
}

constexpr bool HasSync(std::span<const std::uint8_t> reply)
{
    return ByteAt(reply, 0) == kSync0 && ByteAt(reply, 1) == kSync1;
}

// Only bits 0 and 1 of the status byte mean anything to the program: both must be 0.
constexpr bool StatusBitsClear(std::span<const std::uint8_t> reply)
{
    return (ByteAt(reply, 2) & 0x03) == 0;
}

// The header of a device-information reply: sync, status bits, byte 3 or byte 4 0xFF. The device
// identity is taken from a reply that passes this, even when its length then fails.
constexpr bool IsDeviceInfoHeaderAccepted(std::span<const std::uint8_t> reply)
{
    return HasSync(reply) && StatusBitsClear(reply) && (ByteAt(reply, 3) == 0xFF || ByteAt(reply, 4) == 0xFF);
}

// The whole check of a device-information reply: its header and a length of 30.
constexpr bool IsDeviceInfoAccepted(std::span<const std::uint8_t> reply)
{
    return IsDeviceInfoHeaderAccepted(reply) && ReplyLength(reply) == kDeviceInfoLength;
}

// A status reply: sync, status bits, byte 3 0xFF or byte 4 0xFE. The length is not examined.
constexpr bool IsStatusAccepted(std::span<const std::uint8_t> reply)
{
    return HasSync(reply) && StatusBitsClear(reply) && (ByteAt(reply, 3) == 0xFF || ByteAt(reply, 4) == 0xFE);
}

// An acknowledgement: sync, byte 3 0xFF and byte 4 the low byte of the expected word
// (kDeleteAckWord or kClockAckWord). The status byte is not examined.
constexpr bool IsAcknowledgement(std::span<const std::uint8_t> reply, std::uint16_t expectedWord)
{
    return HasSync(reply) && ByteAt(reply, 3) == 0xFF && ByteAt(reply, 4) == (expectedWord & 0xFF);
}

constexpr bool IsEndWord(int word)
{
    return word == kEndWordLast || word == kEndWordStop;
}

struct DeviceInfo {
    int deviceType = 0; // bytes 7-8
    std::uint32_t baud = 0; // bytes 9-12, bits per second
    std::uint32_t info2 = 0; // bytes 13-16
    std::array<std::uint8_t, 3> version1 {}; // bytes 17-19
    std::array<std::uint8_t, 3> version2 {}; // bytes 20-22
    int length = 0; // bytes 5-6; the reply is complete only when it is kDeviceInfoLength
};

// The fields of a device-information reply whose header is accepted, otherwise nothing.
constexpr std::optional<DeviceInfo> DecodeDeviceInfo(std::span<const std::uint8_t> reply)
{
    if (!IsDeviceInfoHeaderAccepted(reply))
        return std::nullopt;
    DeviceInfo info;
    info.deviceType = Read16(reply, 7);
    info.baud = Read32(reply, 9);
    info.info2 = Read32(reply, 13);
    info.version1 = { ByteAt(reply, 17), ByteAt(reply, 18), ByteAt(reply, 19) };
    info.version2 = { ByteAt(reply, 20), ByteAt(reply, 21), ByteAt(reply, 22) };
    info.length = ReplyLength(reply);
    return info;
}

// A version of the device-information reply as the program keeps it: "%d.%d.%d".
QString FormatVersion(const std::array<std::uint8_t, 3>& version);

struct StatusCounts {
    int framesAnnounced = 0; // count A, bytes 9-10: the frames to request
    int countB = 0; // bytes 13-14, only added into the total
    int countC = 0; // bytes 17-18, only added into the total

    constexpr int Total() const { return framesAnnounced + countB + countC; }
};

// The three frame counts of an accepted status reply, otherwise nothing.
constexpr std::optional<StatusCounts> DecodeStatusReply(std::span<const std::uint8_t> reply)
{
    if (!IsStatusAccepted(reply))
        return std::nullopt;
    return StatusCounts { Read16(reply, 9), Read16(reply, 13), Read16(reply, 17) };
}

// Replaces the reply buffer with the first kReplyBufferSize bytes of one read (the rest is
// zeroed) and returns how many bytes the read brought.
inline std::size_t StoreReply(ReplyBuffer& buffer, std::span<const std::uint8_t> read)
{
    buffer.fill(0);
    const std::size_t kept = std::min(read.size(), buffer.size());
    std::copy_n(read.begin(), kept, buffer.begin());
    return read.size();
}

// --- Sample records -----------------------------------------------------------------------------

// The 64-bit value of a record: with a most-significant-first device type the first byte
// received is the top byte, otherwise the bottom byte.
constexpr std::uint64_t RecordValue(std::span<const std::uint8_t, kRecordSize> record, int deviceType)
{
    const bool msbFirst = EffectsOfDeviceType(deviceType).recordByteOrder == ByteOrder::MostSignificantFirst;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        const std::size_t shift = 8 * (msbFirst ? kRecordSize - 1 - i : i);
        value |= std::uint64_t { record[i] } << shift;
    }
    return value;
}

// The recording number of a record; 0 marks a record without a sample (skipped).
constexpr int RecordId(std::span<const std::uint8_t, kRecordSize> record, int deviceType)
{
    return static_cast<int>(RecordValue(record, deviceType) & 0x7F);
}

// Decodes every bit field into a sample; the reserved byte stays 0.
constexpr SampleRecord DecodeSampleRecord(std::span<const std::uint8_t, kRecordSize> record, int deviceType)
{
    const std::uint64_t v = RecordValue(record, deviceType);
    const auto field
        = [v](int first, int width) { return (v >> first) & ((std::uint64_t { 1 } << width) - 1); };
    SampleRecord s;
    s.id = static_cast<std::uint8_t>(field(0, 7));
    s.year = static_cast<std::uint8_t>(field(7, 7));
    s.month = static_cast<std::uint8_t>(field(14, 4));
    s.day = static_cast<std::uint8_t>(field(18, 5));
    s.hour = static_cast<std::uint8_t>(field(23, 5));
    s.minute = static_cast<std::uint8_t>(field(28, 6));
    s.second = static_cast<std::uint8_t>(field(34, 6));
    s.spo2 = static_cast<std::uint8_t>(field(40, 7));
    s.pulseRate = static_cast<std::uint8_t>(field(47, 8));
    s.extra = static_cast<std::uint16_t>(field(55, 9));
    return s;
}

// The inverse of DecodeSampleRecord (the recorder's side); every field is cut to its width.
constexpr std::array<std::uint8_t, kRecordSize> EncodeSampleRecord(const SampleRecord& s, int deviceType)
{
    const auto cut = [](unsigned value, int width) {
        return std::uint64_t { value } & ((std::uint64_t { 1 } << width) - 1);
    };
    const std::uint64_t v = cut(s.id, 7) | cut(s.year, 7) << 7 | cut(s.month, 4) << 14 | cut(s.day, 5) << 18
        | cut(s.hour, 5) << 23 | cut(s.minute, 6) << 28 | cut(s.second, 6) << 34 | cut(s.spo2, 7) << 40
        | cut(s.pulseRate, 8) << 47 | cut(s.extra, 9) << 55;
    const bool msbFirst = EffectsOfDeviceType(deviceType).recordByteOrder == ByteOrder::MostSignificantFirst;
    std::array<std::uint8_t, kRecordSize> bytes {};
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        const std::size_t shift = 8 * (msbFirst ? kRecordSize - 1 - i : i);
        bytes[i] = static_cast<std::uint8_t>((v >> shift) & 0xFF);
    }
    return bytes;
}

// The number of whole records in a frame's data of length L; leftover bytes are ignored.
constexpr std::size_t RecordCount(std::size_t dataLength)
{
    return dataLength / kRecordSize;
}

// --- The recorder's side ------------------------------------------------------------------------

// A reply or data frame: sync, status, word and length high byte first, data, trailer byte.
inline std::vector<std::uint8_t> BuildReply(
    std::uint8_t status, std::uint16_t word, std::span<const std::uint8_t> data, std::uint8_t trailer = 0)
{
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
    std::vector<std::uint8_t> reply { kSync0, kSync1, status, static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length & 0xFF) };
    reply.insert(reply.end(), data.begin(), data.begin() + length);
    reply.push_back(trailer);
    return reply;
}

// A complete command: sync bytes and a correct sum.
constexpr bool IsValidCommand(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kCommandSize && HasSync(bytes)
        && static_cast<std::uint8_t>(bytes[2] + bytes[3] + bytes[4]) == bytes[5];
}

// The frame number of a frame request as the recorder reads it, the inverse of
// BuildRequestFrameCommand.
constexpr int RequestedFrameNumber(const Command& command, int deviceType, bool serialLink)
{
    const bool lowFirst = serialLink
        && EffectsOfDeviceType(deviceType).serialFrameRequestOrder == ByteOrder::LeastSignificantFirst;
    return lowFirst ? (command[4] << 8 | command[3]) : (command[3] << 8 | command[4]);
}

// --- The program's side: the device identity in force ------------------------------------------

// Keeps the identity of an accepted device-information reply in g_nDeviceType, g_dwDeviceBaud,
// g_dwDeviceInfo2, g_strDeviceVersion1 and g_strDeviceVersion2 (user-interface thread).
void StoreDeviceIdentity(const DeviceInfo& info);

// The table entry of g_nDeviceType.
DeviceTypeEffects CurrentDeviceEffects();

// The frame request for the link in use (g_bSerialLink) and the device type in force.
Command BuildRequestFrameForLink(int frameNumber);

} // namespace protocol
