// The library's own device dialog: searches for Bluetooth devices, lets the user choose the
// recorder and links to its serial-port service.
#pragma once

#include "wistolink/bluetooth_transport.h"

#include <QDialog>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;
class QLabel;
class QListWidget;
class QPushButton;

namespace wistolink {

class DeviceDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeviceDialog(QWidget* parent = nullptr);
    ~DeviceDialog() override;

    // The link made by Connect; empty unless the dialog was accepted.
    std::unique_ptr<BluetoothTransport> TakeTransport() { return std::move(m_transport); }

private:
    void StartSearch();
    void AddDevice(const QBluetoothDeviceInfo& device);
    void ConnectChosen();
    void WaitForLink();

    QLabel* m_status;
    QListWidget* m_devices;
    QPushButton* m_search;
    QPushButton* m_connect;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
    std::unique_ptr<BluetoothTransport> m_transport;
    int m_waitedMs = 0;
};

} // namespace wistolink
