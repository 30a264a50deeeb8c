#include "wistolink/bluetooth_transport.h"

#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace wistolink {

namespace {

// What a recorder sends between two reads is a few frames at most; more is a runaway sender.
constexpr qsizetype kMaxQueued = 1 << 20;

} // namespace

BluetoothTransport::BluetoothTransport(const QBluetoothAddress& device)
    : m_device(device)
{
    m_thread.setObjectName(QStringLiteral("Wistolink RFCOMM"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
            QObject::connect(m_socket, &QBluetoothSocket::connected, m_socket, [this] { m_linked = true; });
            QObject::connect(m_socket, &QBluetoothSocket::disconnected, m_socket, [this] {
                m_linked = false;
                m_failed = true;
                m_arrived.notify_all();
            });
            QObject::connect(m_socket, &QBluetoothSocket::errorOccurred, m_socket, [this] {
                m_linked = false;
                m_failed = true;
                m_arrived.notify_all();
            });
            QObject::connect(m_socket, &QBluetoothSocket::readyRead, m_socket, [this] { OnReadable(); });
        },
        Qt::BlockingQueuedConnection);
}

BluetoothTransport::~BluetoothTransport()
{
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BluetoothTransport::StartConnecting()
{
    m_failed = false;
    QMetaObject::invokeMethod(m_socket, [this] {
        m_socket->connectToService(m_device, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    });
}

bool BluetoothTransport::Send(const std::uint8_t* data, std::size_t size)
{
    if (!m_linked)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool sent = false;
    QMetaObject::invokeMethod(
        m_socket, [this, &bytes, &sent] { sent = m_socket->write(bytes) == bytes.size(); },
        Qt::BlockingQueuedConnection);
    return sent;
}

std::size_t BluetoothTransport::Receive(std::uint8_t* data, std::size_t maxSize, int waitMs)
{
    if (maxSize == 0)
        return 0;
    std::unique_lock lock(m_queueMutex);
    m_arrived.wait_for(
        lock, std::chrono::milliseconds(waitMs), [this] { return !m_queue.isEmpty() || m_failed; });
    const std::size_t taken = std::min(maxSize, static_cast<std::size_t>(m_queue.size()));
    std::memcpy(data, m_queue.constData(), taken);
    m_queue.remove(0, static_cast<qsizetype>(taken));
    return taken;
}

void BluetoothTransport::OnReadable()
{
    const QByteArray bytes = m_socket->readAll();
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queue.size() + bytes.size() <= kMaxQueued)
            m_queue.append(bytes);
    }
    m_arrived.notify_all();
}

} // namespace wistolink
