#include "platform/device_monitor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::DeviceMonitor;

TEST(DeviceMonitor, OnlyAddedTerminalsAndDisksCountAsArrivals)
{
    struct Case {
        const char* action;
        const char* subsystem;
        bool arrival;
    };
    const Case cases[] = {
        { "add", "tty", true },
        { "add", "block", true },
        { "remove", "tty", false },
        { "change", "block", false },
        { "bind", "tty", false },
        { "add", "usb", false },
        { "add", "", false },
        { "", "tty", false },
        { "ADD", "tty", false },
    };
    DeviceMonitor monitor; // with or without udev in this environment
    QSignalSpy arrivals(&monitor, &DeviceMonitor::deviceArrived);
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceMonitor::IsArrival(c.action, c.subsystem), c.arrival)
            << c.action << " " << c.subsystem;
        monitor.HandleEvent(c.action, c.subsystem);
        expected += c.arrival ? 1 : 0;
        EXPECT_EQ(arrivals.count(), expected) << c.action << " " << c.subsystem;
    }
}

TEST(DeviceMonitor, ManyMonitorsComeAndGo)
{
    for (int i = 0; i < 50; ++i) {
        auto monitor = std::make_unique<DeviceMonitor>();
        QSignalSpy arrivals(monitor.get(), &DeviceMonitor::deviceArrived);
        monitor->HandleEvent("add", "tty");
        EXPECT_EQ(arrivals.count(), 1);
    }
}
