// Finding the recorder and setting up the link before any data moves: the port scans with their
// probes, the device-information and status exchanges with their waits and resends, and the
// drain of stale input. The capture dialog owns one CDeviceLink and with it every piece of link
// state; everything here runs on the user-interface thread and blocks it while it waits.
//
// The link in use is g_bSerialLink: the serial port m_com, or the Bluetooth library.
#pragma once

#include "capture/ccom.h"
#include "capture/port_discovery.h"

#include <QString>
#include <cstdint>
#include <functional>

inline constexpr int IDS_DEVICE_NOT_FOUND = 119; // "Can't find right COM or the device is power off !"
inline constexpr int IDS_NOT_CONNECTED = 124; // "No Connected, please connect device!"
inline constexpr int IDS_WRITE_COM_FAILED = 133; // "write com command failed!"
inline constexpr int IDS_SET_CLOCK_ERROR = 217; // "Set Date and Time Error !"

inline constexpr std::uint32_t kFirstContactBaud = 4800;

// Outcome of ConnectDevice (m_nLinkState).
enum LinkState : int {
    kLinkFailed = 0, // a reply was refused or a command could not be sent; also after Stop
    kLinkNotFound = 1, // no candidate answered, or the Bluetooth library has no link
    kLinkConnected = 2, // the status reply was accepted and announces frames
    kLinkNoData = 3, // the status reply was accepted and its total is 0
};

class CDeviceLink : public PortLists {
public:
    // The probe of the delete scan: nonzero when a recorder answered on the port.
    using DeleteProbe = std::function<int(const QString& portName, int id, int dataType)>;
    // The probe of the clock scan: nonzero when the clock was set.
    using ClockProbe = std::function<int(
        const QString& portName, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)>;

    CDeviceLink();

    // Fills the three port lists from the present ports (appending; the dialog runs it once).
    void EnumeratePorts();

    // The capture connect: sets m_nLinkState, and the counts when a status reply is accepted.
    void ConnectDevice();
    // The scans of Delete Data and Set Date And Time, with the probes of those flows.
    void FindDeviceForDelete(int id, int dataType, const DeleteProbe& deleteAfterProbe);
    void FindDeviceForClock(
        std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, const ClockProbe& setDeviceClock);

    // 1 when an accepted device-information reply of length 30 came, else 0. The identity of
    // a reply whose header passes is kept even when its length fails.
    int QueryDeviceInfo();
    // Drain, status command, status reply; sets the counts and m_nLinkState.
    void QueryStatus();
    // Reads and judges the status reply, resending the command while it is short.
    void ReadStatusReply();
    // Closes m_com if it is open, then opens portName at rate.
    bool OpenPortAt(const QString& portName, std::uint32_t rate);
    // Discards what is waiting on the link in use.
    void DrainInput();

    // The link's share of Stop, for the capture dialog's Stop to call once the download threads
    // have ended: 500 ms, the stop command, 500 ms, the stop command again (on the serial link
    // also when the port is closed; results ignored), 100 ms, drain, port closed, counts A, B
    // and C cleared, m_nLinkState 0. The total keeps its value until the next status reply.
    void StopLink();

    CCOM m_com;
    QString m_strPort; // the port to try first, then the port being probed
    int m_nLinkState = kLinkFailed;
    int m_nFramesAnnounced = 0; // count A: the frames to request
    int m_nStatusCountB = 0;
    int m_nStatusCountC = 0;
    int m_nFramesTotal = 0; // A + B + C of the last accepted status reply

    // The capture dialog's Stop; a refused status reply runs it. Without it StopLink runs.
    std::function<void()> m_onStop;
    // Sets the progress bar's range to 0 .. A when a status reply is accepted.
    std::function<void(int maximum)> m_onFramesAnnounced;

private:
    enum class ScanPass { Remembered, Listed, Numbered };
    // A candidate port and the pass it belongs to. True ends the scan.
    using PortProbe = std::function<bool(const QString& portName, ScanPass pass)>;
    // The remembered port, the bridge ports, the other ports, and only when none of them ended
    // the scan the numbered pass (leaving out the Bluetooth ports when asked). True when a probe
    // ended the scan.
    bool ScanPorts(const PortProbe& probe, bool skipBluetoothPorts);
    bool ProbeForCapture(const QString& portName, bool remembered);
    void FinishConnect();
    void RunStop();
};
