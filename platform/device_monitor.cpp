#include "platform/device_monitor.h"

#include <QSocketNotifier>
#include <libudev.h>

namespace platform {
namespace {

struct UdevUnref {
    void operator()(udev* handle) const { udev_unref(handle); }
};
struct MonitorUnref {
    void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
};
struct DeviceUnref {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};

QString TextOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

const QString kRemovableAttribute = QStringLiteral("ATTR{removable}");

DeviceProperties PropertiesOf(udev_device* device)
{
    DeviceProperties properties;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device))
    {
        properties.insert(TextOf(udev_list_entry_get_name(entry)), TextOf(udev_list_entry_get_value(entry)));
    }
    if (properties.value(QStringLiteral("SUBSYSTEM")) == QLatin1String("block")) {
        if (const char* removable = udev_device_get_sysattr_value(device, "removable"))
            properties.insert(kRemovableAttribute, TextOf(removable).trimmed());
    }
    return properties;
}

// The kernel's name of the device: "ttyUSB0", "sdb", "loop3".
QString KernelName(const DeviceProperties& event)
{
    QString path = event.value(QStringLiteral("DEVNAME"));
    if (path.isEmpty())
        path = event.value(QStringLiteral("DEVPATH"));
    return path.section(QLatin1Char('/'), -1);
}

// Devices without a parent device (virtual consoles, pseudo-terminals' master, loop, ram, zram,
// device-mapper and md devices) live under /devices/virtual.
bool HasParentDevice(const DeviceProperties& event)
{
    const QString devPath = event.value(QStringLiteral("DEVPATH"));
    return devPath.startsWith(QLatin1String("/devices/"))
        && !devPath.startsWith(QLatin1String("/devices/virtual/"));
}

bool IsSerialPort(const DeviceProperties& event)
{
    // A Bluetooth serial port bound before its link is up has no parent device yet.
    return HasParentDevice(event) || KernelName(event).startsWith(QLatin1String("rfcomm"));
}

bool IsRemovableDisk(const DeviceProperties& event)
{
    if (event.value(QStringLiteral("DEVTYPE")) != QLatin1String("disk") || !HasParentDevice(event))
        return false;
    const QString name = KernelName(event);
    for (const char* virtualDisk : { "loop", "ram", "zram", "dm-" }) {
        if (name.startsWith(QLatin1String(virtualDisk)))
            return false;
    }
    // A USB or FireWire disk may call itself fixed; an SD card sits on an MMC host.
    const QString bus = event.value(QStringLiteral("ID_BUS"));
    return event.value(kRemovableAttribute) == QLatin1String("1") || bus == QLatin1String("usb")
        || bus == QLatin1String("ieee1394")
        || event.value(QStringLiteral("DEVPATH")).contains(QLatin1String("/mmc_host/"));
}

} // namespace

struct DeviceMonitor::Udev {
    std::unique_ptr<udev, UdevUnref> context;
    std::unique_ptr<udev_monitor, MonitorUnref> monitor; // released before its context
};

DeviceMonitor::DeviceMonitor(QObject* parent)
    : QObject(parent)
{
    auto state = std::make_unique<Udev>();
    state->context.reset(udev_new());
    if (!state->context)
        return;
    state->monitor.reset(udev_monitor_new_from_netlink(state->context.get(), "udev"));
    if (!state->monitor)
        return;
    udev_monitor* monitor = state->monitor.get();
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0
        || udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0)
        return;
    m_udev = std::move(state);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceMonitor::ReadEvents);
}

DeviceMonitor::~DeviceMonitor()
{
    delete m_notifier; // stops watching the descriptor before the monitor closes it
    m_notifier = nullptr;
}

bool DeviceMonitor::IsArrival(const DeviceProperties& event)
{
    if (event.value(QStringLiteral("ACTION")) != QLatin1String("add"))
        return false;
    const QString subsystem = event.value(QStringLiteral("SUBSYSTEM"));
    if (subsystem == QLatin1String("tty"))
        return IsSerialPort(event);
    if (subsystem == QLatin1String("block"))
        return IsRemovableDisk(event);
    return false;
}

DeviceProperties DeviceMonitor::PropertiesOfDevice(const QString& sysPath)
{
    const std::unique_ptr<udev, UdevUnref> context(udev_new());
    if (!context)
        return {};
    const std::unique_ptr<udev_device, DeviceUnref> device(
        udev_device_new_from_syspath(context.get(), sysPath.toLocal8Bit().constData()));
    return device ? PropertiesOf(device.get()) : DeviceProperties();
}

void DeviceMonitor::HandleEvent(const DeviceProperties& event)
{
    if (IsArrival(event))
        emit deviceArrived();
}

void DeviceMonitor::ReadEvents()
{
    if (!m_udev)
        return;
    // The descriptor is non-blocking: take every queued event, stop when none is left.
    while (udev_device* raw = udev_monitor_receive_device(m_udev->monitor.get())) {
        const std::unique_ptr<udev_device, DeviceUnref> device(raw);
        HandleEvent(PropertiesOf(raw));
    }
}

} // namespace platform
