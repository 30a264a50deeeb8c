// Everything in the program that depends on the recorder's device type (g_nDeviceType), in one
// table: the byte order of the sample records, the byte order of the frame number in a frame
// request on the serial link, the receiver's pace, the order in which an ID is copied into the
// current recording and whether the Delete Data dialog offers its ID list.
#pragma once

namespace protocol {

enum class ByteOrder {
    MostSignificantFirst,
    LeastSignificantFirst,
};

enum class CopyOrder {
    Reversed, // the last stored sample becomes the first sample of the current recording
    StoredOrder,
};

struct DeviceTypeEffects {
    ByteOrder recordByteOrder;
    ByteOrder serialFrameRequestOrder; // the Bluetooth link always sends the high byte first
    int receiverPaceMs; // the receiver polls only when MORE than this many ms have passed
    CopyOrder copyOrder;
    bool deleteIdListEnabled;
};

constexpr DeviceTypeEffects EffectsOfDeviceType(int deviceType)
{
    constexpr auto kMsb = ByteOrder::MostSignificantFirst;
    constexpr auto kLsb = ByteOrder::LeastSignificantFirst;
    switch (deviceType) {
    case 1:
        return { kMsb, kMsb, 5, CopyOrder::Reversed, true };
    case 2:
        return { kLsb, kMsb, 8, CopyOrder::StoredOrder, true };
    case 3:
        return { kMsb, kLsb, 5, CopyOrder::Reversed, false };
    case 4:
        return { kMsb, kMsb, 5, CopyOrder::Reversed, false };
    case 11:
        return { kLsb, kMsb, 8, CopyOrder::Reversed, false };
    case 14:
        return { kLsb, kMsb, 8, CopyOrder::StoredOrder, true };
    default: // every other type, 0 (no device information yet) included
        return { kLsb, kMsb, 8, CopyOrder::StoredOrder, false };
    }
}

} // namespace protocol
