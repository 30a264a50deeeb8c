// Device arrival: a udev monitor (netlink, events after udev has processed them) watched from the
// event loop. Every "add" event of the tty or block subsystem emits deviceArrived(). Where udev is
// not available (a container without netlink events) the monitor stays silent.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace platform {

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // Whether an event of this action and subsystem counts as a device arrival.
    static bool IsArrival(const QString& action, const QString& subsystem);

public slots:
    // Feeds one event through the same filter as the real ones (tests, and callers with events of
    // their own).
    void HandleEvent(const QString& action, const QString& subsystem);

signals:
    void deviceArrived();

private:
    void ReadEvents();

    struct Udev;
    std::unique_ptr<Udev> m_udev;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
