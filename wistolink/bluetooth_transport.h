// The RFCOMM serial channel to a recorder over QtBluetooth. The socket lives on a thread of its
// own with an event loop; what it receives is queued here, so that any thread can send and
// receive through the plain calls of Transport.
#pragma once

#include "wistolink/link_transport.h"

#include <QBluetoothAddress>
#include <QByteArray>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class QBluetoothSocket;

namespace wistolink {

class BluetoothTransport : public Transport {
public:
    explicit BluetoothTransport(const QBluetoothAddress& device);
    ~BluetoothTransport() override;
    BluetoothTransport(const BluetoothTransport&) = delete;
    BluetoothTransport& operator=(const BluetoothTransport&) = delete;

    // Starts connecting to the serial-port service of the device; the result shows in
    // IsLinked() and HasFailed().
    void StartConnecting();
    bool HasFailed() const { return m_failed.load(); }
    QBluetoothAddress Device() const { return m_device; }

    bool IsLinked() override { return m_linked.load(); }
    bool Send(const std::uint8_t* data, std::size_t size) override;
    std::size_t Receive(std::uint8_t* data, std::size_t maxSize, int waitMs) override;

private:
    void OnReadable();

    QBluetoothAddress m_device;
    QThread m_thread;
    QObject m_context; // lives on m_thread: the calls that must run there are queued to it
    QBluetoothSocket* m_socket = nullptr; // lives on m_thread
    std::atomic<bool> m_linked { false };
    std::atomic<bool> m_failed { false };
    std::mutex m_queueMutex;
    std::condition_variable m_arrived;
    QByteArray m_queue; // received, not yet taken
};

} // namespace wistolink
