// Device arrival: a udev monitor (netlink, events after udev has processed them) watched from the
// event loop. An "add" counts as a device arrival for what a new device means to the program: a
// serial port that appears (a terminal with a parent device: USB serial, ACM, Bluetooth rfcomm)
// and a removable disk, once per disk (never per partition, never a loop, ram, zram or
// device-mapper device). Where udev is not available (a container without netlink events) the
// monitor stays silent.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace platform {

// The properties of one udev device or event (ACTION, SUBSYSTEM, DEVTYPE, DEVPATH, DEVNAME,
// ID_BUS, ...), with a block device's sysfs attribute "removable" as ATTR{removable}.
using DeviceProperties = QMap<QString, QString>;

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // Whether an event with these properties counts as a device arrival.
    static bool IsArrival(const DeviceProperties& event);
    // The properties of a device present now, by its sysfs path ("/sys/class/tty/ttyS0"), as an
    // event of it would carry them apart from its ACTION; empty when there is no such device.
    static DeviceProperties PropertiesOfDevice(const QString& sysPath);

public slots:
    // Feeds one event through the same filter as the real ones (tests, and callers with events of
    // their own).
    void HandleEvent(const platform::DeviceProperties& event);

signals:
    void deviceArrived();

private:
    void ReadEvents();

    struct Udev;
    std::unique_ptr<Udev> m_udev;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
