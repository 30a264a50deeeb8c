#include "capture/device_link.h"

#include "app/message_box.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/window_paint.h"
#include "capture/device_identity.h"
#include "capture/protocol.h"
#include "wistolink/wistolink.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int kMaxResends = 5;
constexpr int kDeviceInfoFirstWaitMs = 200;
constexpr int kBluetoothExtraWaitMs = 200;
constexpr int kResendWaitMs = 500;
constexpr int kStatusFirstWaitMs = 500;
constexpr int kStatusReadWaitSerialMs = 500;
constexpr int kStatusReadWaitBluetoothMs = 200;
constexpr int kAfterConnectSocketMs = 100;
constexpr int kStopCommandGapMs = 500;
constexpr int kBeforeDrainMs = 100;
// The library's wait bound of a reply read, in its 10 ms units.
constexpr int kReplyReadWaitUnits = 3;
// The device-information reply is complete enough without its trailer byte.
constexpr std::size_t kDeviceInfoEnough = protocol::kReplySize - 1;

bool OnSerialLink()
{
    return g_bSerialLink.load() != 0;
}

// The waits block the user-interface thread: the windows on screen keep painting meanwhile.
void Wait(int ms)
{
    WaitWhilePainting(ms);
}

void ShowString(int id)
{
    TandrelMessageBox(LoadStringRes(id));
}

enum class Sent { Yes, NoLink, Failed };

// One command as one write on the link in use. askForLink: on the Bluetooth link, first ask
// the library whether a recorder is linked (the first send of an exchange does, resends do not).
Sent SendCommand(CCOM& com, const protocol::Command& command, bool askForLink)
{
    if (OnSerialLink()) {
        const QByteArray bytes(reinterpret_cast<const char*>(command.data()), protocol::kCommandSize);
        return com.Write(bytes) ? Sent::Yes : Sent::Failed;
    }
    if (askForLink && WSABT_IsConnected() == 0)
        return Sent::NoLink;
    return WSABT_SendData(command.data(), protocol::kCommandSize) != 0 ? Sent::Yes : Sent::Failed;
}

void ShowSendFailure(Sent result)
{
    ShowString(result == Sent::NoLink ? IDS_NOT_CONNECTED : IDS_WRITE_COM_FAILED);
}

// One read into the zeroed reply buffer, which keeps at most its first 39 bytes; returns how many
// bytes the read brought.
std::size_t ReadReply(CCOM& com, protocol::ReplyBuffer& buffer)
{
    if (OnSerialLink()) {
        QByteArray read;
        com.Read(read);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.constData());
        return protocol::StoreReply(buffer, std::span(bytes, static_cast<std::size_t>(read.size())));
    }
    std::array<std::uint8_t, protocol::kReplySize> read {};
    const int got = WSABT_RecvData(read.data(), static_cast<int>(read.size()), kReplyReadWaitUnits);
    const std::size_t count = got > 0 ? std::min(static_cast<std::size_t>(got), read.size()) : 0;
    return protocol::StoreReply(buffer, std::span(read.data(), count));
}

} // namespace

CDeviceLink::CDeviceLink() = default;

void CDeviceLink::EnumeratePorts()
{
    SortPortFriendlyNames(PresentPortFriendlyNames(), *this);
}

bool CDeviceLink::OpenPortAt(const QString& portName, std::uint32_t rate)
{
    if (m_com.IsOpen())
        m_com.Close();
    return m_com.Open(portName, rate);
}

void CDeviceLink::DrainInput()
{
    if (OnSerialLink()) {
        QByteArray scratch;
        do {
            scratch.clear();
            m_com.Read(scratch);
        } while (!scratch.isEmpty() && m_com.IsOpen());
        return;
    }
    std::array<std::uint8_t, protocol::kReplySize> scratch {};
    while (WSABT_IsConnected() != 0
        && WSABT_RecvData(scratch.data(), static_cast<int>(scratch.size()), kReplyReadWaitUnits) != 0) { }
}

int CDeviceLink::QueryDeviceInfo()
{
    const protocol::Command command = protocol::BuildDeviceInfoCommand();
    if (const Sent sent = SendCommand(m_com, command, true); sent != Sent::Yes) {
        ShowSendFailure(sent);
        return 0;
    }
    Wait(kDeviceInfoFirstWaitMs);
    if (!OnSerialLink())
        Wait(kBluetoothExtraWaitMs);

    protocol::ReplyBuffer reply {};
    std::size_t got = ReadReply(m_com, reply);
    for (int resends = 0; got < kDeviceInfoEnough && resends < kMaxResends; ++resends) {
        reply.fill(0);
        if (const Sent sent = SendCommand(m_com, command, false); sent != Sent::Yes) {
            ShowSendFailure(sent);
            return 0;
        }
        Wait(kResendWaitMs);
        got = ReadReply(m_com, reply);
    }

    const std::optional<protocol::DeviceInfo> info = protocol::DecodeDeviceInfo(reply);
    if (!info)
        return 0;
    protocol::StoreDeviceIdentity(*info);
    return info->length == protocol::kDeviceInfoLength ? 1 : 0;
}

void CDeviceLink::QueryStatus()
{
    DrainInput();
    if (const Sent sent = SendCommand(m_com, protocol::BuildStatusCommand(), true); sent != Sent::Yes) {
        ShowSendFailure(sent);
        m_nLinkState = kLinkFailed;
        return;
    }
    Wait(kStatusFirstWaitMs);
    ReadStatusReply();
}

void CDeviceLink::ReadStatusReply()
{
    Wait(OnSerialLink() ? kStatusReadWaitSerialMs : kStatusReadWaitBluetoothMs);
    protocol::ReplyBuffer reply {};
    std::size_t got = ReadReply(m_com, reply);
    for (int resends = 0; got < protocol::kReplySize && resends < kMaxResends; ++resends) {
        reply.fill(0);
        if (const Sent sent = SendCommand(m_com, protocol::BuildStatusCommand(), false); sent != Sent::Yes) {
            ShowSendFailure(sent);
            m_nLinkState = kLinkFailed;
        }
        Wait(kResendWaitMs);
        got = ReadReply(m_com, reply);
    }

    const std::optional<protocol::StatusCounts> counts = protocol::DecodeStatusReply(reply);
    if (!counts) {
        m_nLinkState = kLinkFailed;
        RunStop();
        return;
    }
    m_nFramesAnnounced = counts->framesAnnounced;
    m_nStatusCountB = counts->countB;
    m_nStatusCountC = counts->countC;
    m_nFramesTotal = counts->Total();
    if (m_onFramesAnnounced)
        m_onFramesAnnounced(m_nFramesAnnounced);
    m_nLinkState = kLinkConnected;
}

// After the status exchange: an accepted reply without frames means "no data"; a refused reply
// or a command that could not be sent stays a failure whatever an earlier reply announced.
void CDeviceLink::FinishConnect()
{
    QueryStatus();
    if (m_nLinkState == kLinkConnected && m_nFramesTotal == 0)
        m_nLinkState = kLinkNoData;
}

bool CDeviceLink::ProbeForCapture(const QString& portName, bool remembered)
{
    m_strPort = portName;
    if (!OpenPortAt(portName, kFirstContactBaud))
        return false;
    if (QueryDeviceInfo() == 0) {
        m_com.Close();
        return false;
    }
    if (!OpenPortAt(portName, g_dwDeviceBaud.load())) {
        m_com.Close();
        return false;
    }
    if (!remembered)
        WriteSetting(QStringLiteral("DefaultCOM"), portName);
    FinishConnect();
    return true;
}

bool CDeviceLink::ScanPorts(const PortProbe& probe, bool skipBluetoothPorts)
{
    if (!m_strPort.isEmpty() && probe(m_strPort, ScanPass::Remembered))
        return true;
    for (const QStringList* list : { &m_arrCp210Ports, &m_arrOtherPorts }) {
        for (const QString& portName : PortNamesOf(*list)) {
            if (probe(portName, ScanPass::Listed))
                return true;
        }
    }
    const QStringList bluetoothPorts = skipBluetoothPorts ? PortNamesOf(m_arrBluetoothPorts) : QStringList();
    for (const QString& portName : NumberedPassPortNames()) {
        if (bluetoothPorts.contains(portName, Qt::CaseSensitive))
            continue;
        if (probe(portName, ScanPass::Numbered))
            return true;
    }
    return false;
}

void CDeviceLink::ConnectDevice()
{
    if (!OnSerialLink()) {
        if (WSABT_IsConnected() == 0) {
            m_nLinkState = kLinkNotFound;
            return;
        }
        ConnectSocket();
        Wait(kAfterConnectSocketMs);
        if (QueryDeviceInfo() == 0) {
            m_nLinkState = kLinkNotFound;
            return;
        }
        FinishConnect();
        return;
    }
    const bool found
        = ScanPorts([this](const QString& portName,
                        ScanPass pass) { return ProbeForCapture(portName, pass == ScanPass::Remembered); },
            true);
    if (!found)
        m_nLinkState = kLinkNotFound;
}

void CDeviceLink::FindDeviceForDelete(int id, int dataType, const DeleteProbe& deleteAfterProbe)
{
    if (!OnSerialLink()) {
        if (WSABT_IsConnected() == 0) {
            ShowString(IDS_NOT_CONNECTED);
            return;
        }
        ConnectSocket();
        deleteAfterProbe(m_strPort, id, dataType);
        return;
    }
    const bool found = ScanPorts(
        [&](const QString& portName, ScanPass) {
            m_strPort = portName;
            if (!OpenPortAt(portName, kFirstContactBaud))
                return false;
            return deleteAfterProbe(portName, id, dataType) != 0;
        },
        false);
    if (!found)
        ShowString(IDS_DEVICE_NOT_FOUND);
}

void CDeviceLink::FindDeviceForClock(
    std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, const ClockProbe& setDeviceClock)
{
    if (!OnSerialLink()) {
        if (WSABT_IsConnected() == 0) {
            ShowString(IDS_NOT_CONNECTED);
            return;
        }
        ConnectSocket();
        if (QueryDeviceInfo() == 0)
            return;
        if (setDeviceClock(m_strPort, b0, b1, b2, b3) == 0)
            ShowString(IDS_SET_CLOCK_ERROR);
        return;
    }
    const bool found = ScanPorts(
        [&](const QString& portName, ScanPass pass) {
            m_strPort = portName;
            if (!OpenPortAt(portName, kFirstContactBaud) || QueryDeviceInfo() == 0)
                return false;
            if (setDeviceClock(portName, b0, b1, b2, b3) == 0) {
                if (pass == ScanPass::Numbered)
                    RunStop();
                ShowString(IDS_SET_CLOCK_ERROR);
            }
            return true;
        },
        false);
    if (!found)
        ShowString(IDS_DEVICE_NOT_FOUND);
}

void CDeviceLink::StopLink()
{
    const protocol::Command stop = protocol::BuildStopCommand();
    Wait(kStopCommandGapMs);
    SendCommand(m_com, stop, false);
    Wait(kStopCommandGapMs);
    SendCommand(m_com, stop, false);
    Wait(kBeforeDrainMs);
    DrainInput();
    if (m_com.IsOpen())
        m_com.Close();
    m_nFramesAnnounced = 0;
    m_nStatusCountB = 0;
    m_nStatusCountC = 0;
    m_nLinkState = kLinkFailed;
}

void CDeviceLink::RunStop()
{
    if (m_onStop)
        m_onStop();
    else
        StopLink();
}
