#include "capture/device_identity.h"

std::atomic<int> g_nDeviceType{0};
std::atomic<std::uint32_t> g_dwDeviceBaud{0};
std::atomic<std::uint32_t> g_dwDeviceInfo2{0};
QString g_strDeviceVersion1;
QString g_strDeviceVersion2;
std::atomic<int> g_bSerialLink{1};
