// The device-arrival filter on the properties udev gives an event: a table of property sets as
// udev reports them for serial ports, disks, partitions and virtual devices, and the devices of
// this machine read through udev as their "add" events would carry them.
//
// No real udev event is made here: the monitor listens to the events udevd has processed, and
// making one takes a running udevd and root rights to write "add" into a device's uevent file,
// which every other program of the machine would see too.
#include "platform/device_monitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

using platform::DeviceMonitor;
using platform::DeviceProperties;

namespace {

const char* const kUsbPort = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
const char* const kUsbDisk
    = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block";

DeviceProperties Event(const char* action, const char* subsystem, const QString& devPath,
    std::initializer_list<std::pair<const char*, const char*>> more = {})
{
    DeviceProperties event { { "ACTION", action }, { "SUBSYSTEM", subsystem }, { "DEVPATH", devPath },
        { "DEVNAME", "/dev/" + devPath.section('/', -1) } };
    for (const auto& [name, value] : more)
        event.insert(name, value);
    return event;
}

DeviceProperties Tty(const char* action, const QString& devPath)
{
    return Event(action, "tty", devPath);
}

DeviceProperties Disk(const QString& devPath, std::initializer_list<std::pair<const char*, const char*>> more)
{
    DeviceProperties event = Event("add", "block", devPath, more);
    event.insert("DEVTYPE", "disk");
    return event;
}

DeviceProperties Partition(const QString& devPath)
{
    return Event("add", "block", devPath, { { "DEVTYPE", "partition" }, { "ID_BUS", "usb" } });
}

struct Case {
    const char* what;
    DeviceProperties event;
    bool arrival;
};

} // namespace

TEST(DeviceMonitor, SerialPortsAndRemovableDisksArriveOncePerDevice)
{
    const QString usbPort = QString::fromLatin1(kUsbPort);
    const QString stick = QString::fromLatin1(kUsbDisk) + "/sdb";
    const Case cases[] = {
        { "USB serial bridge", Tty("add", usbPort + "/ttyUSB0/tty/ttyUSB0"), true },
        { "ACM modem", Tty("add", usbPort + "/tty/ttyACM0"), true },
        { "on-board port", Tty("add", "/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0"), true },
        { "connected Bluetooth port",
            Tty("add",
                "/devices/pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/bluetooth/hci0/hci0:11/tty/rfcomm0"),
            true },
        { "bound Bluetooth port", Tty("add", "/devices/virtual/tty/rfcomm1"), true },
        { "virtual console", Tty("add", "/devices/virtual/tty/tty7"), false },
        { "pseudo-terminal multiplexer", Tty("add", "/devices/virtual/tty/ptmx"), false },
        { "serial port unplugged", Tty("remove", usbPort + "/ttyUSB0/tty/ttyUSB0"), false },
        { "serial port bound to its driver", Tty("bind", usbPort + "/ttyUSB0/tty/ttyUSB0"), false },
        { "serial port changed", Tty("change", usbPort + "/ttyUSB0/tty/ttyUSB0"), false },
        { "upper-case action", Tty("ADD", usbPort + "/ttyUSB0/tty/ttyUSB0"), false },
        { "the USB device of a bridge", Event("add", "usb", "/devices/pci0000:00/0000:00:14.0/usb1/1-2"),
            false },
        { "the usb-serial node of a bridge", Event("add", "usb-serial", usbPort + "/ttyUSB0"), false },
        { "USB stick", Disk(stick, { { "ID_BUS", "usb" }, { "ATTR{removable}", "1" } }), true },
        { "first partition of the stick", Partition(stick + "/sdb1"), false },
        { "second partition of the stick", Partition(stick + "/sdb2"), false },
        { "USB hard disk that calls itself fixed",
            Disk(stick, { { "ID_BUS", "usb" }, { "ATTR{removable}", "0" } }), true },
        { "SD card",
            Disk("/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0",
                { { "ATTR{removable}", "0" } }),
            true },
        { "partition of the SD card",
            Partition("/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1"),
            false },
        { "SATA disk hot-plugged",
            Disk("/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc",
                { { "ID_BUS", "ata" }, { "ATTR{removable}", "0" } }),
            false },
        { "loop device", Disk("/devices/virtual/block/loop3", { { "ATTR{removable}", "0" } }), false },
        { "device-mapper volume", Disk("/devices/virtual/block/dm-0", { { "ATTR{removable}", "0" } }),
            false },
        { "compressed RAM disk", Disk("/devices/virtual/block/zram0", { { "ATTR{removable}", "0" } }),
            false },
        { "RAM disk", Disk("/devices/virtual/block/ram0", { { "ATTR{removable}", "0" } }), false },
        { "stick removed", Event("remove", "block", stick, { { "DEVTYPE", "disk" }, { "ID_BUS", "usb" } }),
            false },
        { "medium changed",
            Event("change", "block", stick,
                { { "DEVTYPE", "disk" }, { "ID_BUS", "usb" }, { "DISK_MEDIA_CHANGE", "1" } }),
            false },
        { "no properties", {}, false },
    };
    DeviceMonitor monitor; // with or without udev in this environment
    QSignalSpy arrivals(&monitor, &DeviceMonitor::deviceArrived);
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceMonitor::IsArrival(c.event), c.arrival) << c.what;
        monitor.HandleEvent(c.event);
        expected += c.arrival ? 1 : 0;
        EXPECT_EQ(arrivals.count(), expected) << c.what;
    }
}

// The terminals and disks of this machine, read through udev: virtual ones never arrive, a
// terminal on a device does, and no partition does.
TEST(DeviceMonitor, DevicesOfThisMachineAsTheirAddEventsWouldCarryThem)
{
    int devicesSeen = 0;
    for (const char* folder : { "/sys/class/tty", "/sys/class/block" }) {
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            DeviceProperties event = DeviceMonitor::PropertiesOfDevice(entry.absoluteFilePath());
            ASSERT_FALSE(event.isEmpty()) << entry.absoluteFilePath().toStdString();
            event.insert("ACTION", "add");
            ++devicesSeen;
            const QString device = entry.canonicalFilePath();
            const bool isVirtual = device.startsWith("/sys/devices/virtual/");
            const bool isTty = QByteArray(folder) == "/sys/class/tty";
            const bool isBluetooth = entry.fileName().startsWith("rfcomm");
            const std::string name = entry.fileName().toStdString();
            if (isTty) {
                EXPECT_EQ(DeviceMonitor::IsArrival(event), !isVirtual || isBluetooth) << name;
            } else if (isVirtual || QFile::exists(device + "/partition")) {
                EXPECT_FALSE(DeviceMonitor::IsArrival(event)) << name;
            }
        }
    }
    if (devicesSeen == 0)
        GTEST_SKIP() << "no terminals or disks are visible here";
}

TEST(DeviceMonitor, ADeviceThatIsNotThereHasNoProperties)
{
    EXPECT_TRUE(DeviceMonitor::PropertiesOfDevice("/sys/class/tty/ttyUSB999").isEmpty());
    EXPECT_TRUE(DeviceMonitor::PropertiesOfDevice("").isEmpty());
}

TEST(DeviceMonitor, ManyMonitorsComeAndGo)
{
    const DeviceProperties arrival = Tty("add", QString::fromLatin1(kUsbPort) + "/ttyUSB0/tty/ttyUSB0");
    for (int i = 0; i < 50; ++i) {
        auto monitor = std::make_unique<DeviceMonitor>();
        QSignalSpy arrivals(monitor.get(), &DeviceMonitor::deviceArrived);
        monitor->HandleEvent(arrival);
        EXPECT_EQ(arrivals.count(), 1);
    }
}
