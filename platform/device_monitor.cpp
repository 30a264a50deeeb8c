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

bool DeviceMonitor::IsArrival(const QString& action, const QString& subsystem)
{
    return action == QLatin1String("add")
        && (subsystem == QLatin1String("tty") || subsystem == QLatin1String("block"));
}

void DeviceMonitor::HandleEvent(const QString& action, const QString& subsystem)
{
    if (IsArrival(action, subsystem))
        emit deviceArrived();
}

void DeviceMonitor::ReadEvents()
{
    if (!m_udev)
        return;
    // The descriptor is non-blocking: take every queued event, stop when none is left.
    while (udev_device* raw = udev_monitor_receive_device(m_udev->monitor.get())) {
        const std::unique_ptr<udev_device, DeviceUnref> device(raw);
        HandleEvent(TextOf(udev_device_get_action(raw)), TextOf(udev_device_get_subsystem(raw)));
    }
}

} // namespace platform
