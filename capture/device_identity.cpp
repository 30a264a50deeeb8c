#include "capture/device_identity.h"

#include "capture/protocol.h"

std::atomic<int> g_nDeviceType { 0 };
std::atomic<std::uint32_t> g_dwDeviceBaud { 0 };
std::atomic<std::uint32_t> g_dwDeviceInfo2 { 0 };
QString g_strDeviceVersion1;
QString g_strDeviceVersion2;
std::atomic<int> g_bSerialLink { 1 };

namespace protocol {

void StoreDeviceIdentity(const DeviceInfo& info)
{
    g_nDeviceType = info.deviceType;
    g_dwDeviceBaud = info.baud;
    g_dwDeviceInfo2 = info.info2;
    g_strDeviceVersion1 = FormatVersion(info.version1);
    g_strDeviceVersion2 = FormatVersion(info.version2);
}

DeviceTypeEffects CurrentDeviceEffects()
{
    return EffectsOfDeviceType(g_nDeviceType);
}

Command BuildRequestFrameForLink(int frameNumber)
{
    return BuildRequestFrameCommand(frameNumber, g_nDeviceType, g_bSerialLink != 0);
}

} // namespace protocol
