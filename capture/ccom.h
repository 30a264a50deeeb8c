// The serial port to the recorder: one terminal device opened exclusively at a chosen rate with
// the recorder's fixed line settings (8 data bits, no parity, one stop bit, no flow control).
// Reads never wait; writes are bounded to 5 ms + 5 ms per byte.
//
// During a download the requester thread writes and the receiver thread reads and writes through
// the same object without a lock: both use plain read and write on the shared descriptor. Open
// and Close run on the user-interface thread only, while no download thread runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

class CCOM {
public:
    CCOM();
    virtual ~CCOM();
    CCOM(const CCOM&) = delete;
    CCOM& operator=(const CCOM&) = delete;

    // Opens the port by its kernel name ("ttyUSB0", "ttyACM0", "ttyS0", "rfcomm0") at rate bits
    // per second, closing it first when it is open. Any other name is refused before the file
    // system is touched; a port another program holds exclusively is refused even when we run
    // with privileges. The input and output queues are discarded. False leaves the port closed.
    bool Open(QString portName, std::uint32_t rate);
    // True when the port was already closed or was closed without error.
    bool Close();
    bool IsOpen() const;
    // True only when every byte was written within the bound.
    bool Write(const QByteArray& bytes);
    // Appends every byte queued at the port to out (not emptied first), including bytes that
    // arrive while it reads; never waits. False on a closed port or when the queue cannot be read.
    bool Read(QByteArray& out);

private:
    std::atomic<int> m_hPort; // the open descriptor, or -1 while the port is closed
    bool m_bExclusiveSet = false; // this object set the terminal's exclusive mode (Open and Close only)
};

// True for the names a port may have: (ttyUSB|ttyACM|ttyS|rfcomm) followed by decimal digits.
bool IsSerialPortName(const QString& portName);
// The folder the port names are resolved in: $TANDREL_DEV_DIR, or /dev.
QString SerialDeviceFolder();
