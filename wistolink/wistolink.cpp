// The five functions of the library over one process-wide link.
#include "wistolink/wistolink.h"

#include "wistolink/bluetooth_transport.h"
#include "wistolink/device_dialog.h"
#include "wistolink/link_transport.h"

#include <QApplication>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

using wistolink::Transport;

// The unit of WSABT_RecvData's wait bound, and the longest wait a call may ask for.
constexpr int kWaitUnitMs = 10;
constexpr int kMaxWaitUnits = 1000;
constexpr int kReconnectTimeoutMs = 10000;

// Sends and receives share the link (shared lock) and run at the same time; each kind is
// serialised on its own so that two commands never interleave. Linking replaces the transport
// under the exclusive lock.
struct Link {
    std::shared_mutex lifetime;
    std::unique_ptr<Transport> transport;
    std::mutex sending;
    std::mutex receiving;
};

// Never destroyed: the download threads may still call in while the program exits.
Link& TheLink()
{
    static Link& link = *new Link;
    return link;
}

bool LinkedLocked(const Link& link)
{
    return link.transport != nullptr && link.transport->IsLinked();
}

// With an endpoint configured, a missing or broken link is made (again) on demand.
bool LinkEndpoint(const QString& endpoint)
{
    Link& link = TheLink();
    std::unique_lock lock(link.lifetime);
    if (LinkedLocked(link))
        return true;
    link.transport = wistolink::OpenEndpoint(endpoint);
    return link.transport != nullptr;
}

void ReconnectBluetooth()
{
    Link& link = TheLink();
    std::unique_lock lock(link.lifetime);
    auto* bluetooth = dynamic_cast<wistolink::BluetoothTransport*>(link.transport.get());
    if (bluetooth == nullptr || bluetooth->IsLinked())
        return;
    bluetooth->StartConnecting();
    for (int waited = 0; waited < kReconnectTimeoutMs && !bluetooth->IsLinked() && !bluetooth->HasFailed();
         waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

extern "C" {

int mydlldlg(void)
{
    const QString endpoint = wistolink::EndpointPath();
    if (!endpoint.isEmpty())
        return LinkEndpoint(endpoint) ? 1 : 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    wistolink::DeviceDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    std::unique_ptr<Transport> linked = dialog.TakeTransport();
    if (linked == nullptr)
        return 0;
    Link& link = TheLink();
    std::unique_lock lock(link.lifetime);
    link.transport = std::move(linked);
    return LinkedLocked(link) ? 1 : 0;
}

int WSABT_IsConnected(void)
{
    {
        Link& link = TheLink();
        std::shared_lock lock(link.lifetime);
        if (LinkedLocked(link))
            return 1;
    }
    const QString endpoint = wistolink::EndpointPath();
    return !endpoint.isEmpty() && LinkEndpoint(endpoint) ? 1 : 0;
}

void ConnectSocket(void)
{
    const QString endpoint = wistolink::EndpointPath();
    if (!endpoint.isEmpty())
        LinkEndpoint(endpoint);
    else
        ReconnectBluetooth();
}

int WSABT_SendData(const unsigned char* buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return 0;
    Link& link = TheLink();
    std::shared_lock lock(link.lifetime);
    if (link.transport == nullptr)
        return 0;
    std::lock_guard sending(link.sending);
    return link.transport->Send(buffer, static_cast<std::size_t>(length)) ? 1 : 0;
}

int WSABT_RecvData(unsigned char* buffer, int maxLength, int waitUnits)
{
    if (buffer == nullptr || maxLength <= 0)
        return 0;
    const int waitMs = std::clamp(waitUnits, 0, kMaxWaitUnits) * kWaitUnitMs;
    Link& link = TheLink();
    std::shared_lock lock(link.lifetime);
    if (link.transport == nullptr)
        return 0;
    std::lock_guard receiving(link.receiving);
    const std::size_t got = link.transport->Receive(buffer, static_cast<std::size_t>(maxLength), waitMs);
    return static_cast<int>(std::min<std::size_t>(got, static_cast<std::size_t>(maxLength)));
}

} // extern "C"
