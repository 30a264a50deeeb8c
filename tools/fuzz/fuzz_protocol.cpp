// libFuzzer target for the recorder reply and record decoders: any bytes a recorder (or a broken
// link) may send are judged and decoded without reading out of bounds, and the record decoding
// loses no bit: every 64-bit value encodes back to the bytes it came from.
#include "capture/protocol.h"

#include <cstdlib>
#include <cstring>

using namespace protocol;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void JudgeReply(std::span<const std::uint8_t> reply)
{
    ReplyBuffer buffer {};
    Require(StoreReply(buffer, reply) == reply.size());
    const auto info = DecodeDeviceInfo(buffer);
    Require(info.has_value() == IsDeviceInfoHeaderAccepted(reply));
    if (info)
        Require(IsDeviceInfoAccepted(reply) == (info->length == kDeviceInfoLength));
    const auto status = DecodeStatusReply(reply);
    Require(status.has_value() == IsStatusAccepted(buffer));
    if (status)
        Require(status->Total() >= 0 && status->Total() <= 3 * 0xFFFF);
    Require(!IsAcknowledgement(reply, kDeleteAckWord) || !IsAcknowledgement(reply, kClockAckWord));
}

void DecodeRecords(std::span<const std::uint8_t> data, int deviceType)
{
    for (std::size_t k = 0; k < RecordCount(data.size()); ++k) {
        const std::span<const std::uint8_t, kRecordSize> record(data.data() + k * kRecordSize, kRecordSize);
        const SampleRecord sample = DecodeSampleRecord(record, deviceType);
        Require(sample.id == RecordId(record, deviceType));
        Require(sample.reserved == 0);
        const auto encoded = EncodeSampleRecord(sample, deviceType);
        Require(std::memcmp(encoded.data(), record.data(), kRecordSize) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    JudgeReply(bytes);
    if (size > 0) {
        const int deviceType = data[0] % 16; // covers every entry of the device-type table
        DecodeRecords(bytes.subspan(1), deviceType);
        if (size >= 1 + kCommandSize) {
            Command command {};
            std::memcpy(command.data(), data + 1, kCommandSize);
            const int frame = RequestedFrameNumber(command, deviceType, (data[0] & 0x80) != 0);
            Require(frame >= 0 && frame <= 0xFFFF);
        }
    }
    return 0;
}
