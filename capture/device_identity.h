// The identity of the recorder from its last device-information reply, and the link in use.
// Written on the user-interface thread before a download starts; the download threads read them.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

extern std::atomic<int> g_nDeviceType;
extern std::atomic<std::uint32_t> g_dwDeviceBaud;
extern std::atomic<std::uint32_t> g_dwDeviceInfo2;
extern QString g_strDeviceVersion1; // user-interface thread only
extern QString g_strDeviceVersion2; // user-interface thread only

// 1: the serial port (initial); 0: the Bluetooth library.
extern std::atomic<int> g_bSerialLink;
