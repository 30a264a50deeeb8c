// The serial ports present on this machine, sorted into the three lists the scans use: ports of
// CP210 USB-to-UART bridges, Bluetooth serial ports and every other serial port. Each entry is a
// friendly name, "description (portName)"; the port name is the text between its parentheses.
#pragma once

#include <QString>
#include <QStringList>

// The three lists, each in the order of the enumeration. The capture dialog fills them once.
struct PortLists {
    QStringList m_arrCp210Ports; // names containing "CP210"
    QStringList m_arrBluetoothPorts; // names containing "Bluetooth" but not "CP210"
    QStringList m_arrOtherPorts; // every other listed name
};

// The friendly names of the present ports: from the serial-port enumeration, or the lines of the
// file named by $TANDREL_PORT_LIST when that is set. Names longer than 1,023 units are left out.
QStringList PresentPortFriendlyNames();
// "description (portName)"; "Serial Port" stands in for a missing description, and an rfcomm
// port's name always says "Bluetooth".
QString PortFriendlyName(const QString& description, const QString& portName);
// The text between the first "(" and the first ")" (from the start when there is no "("); empty
// when there is no ")" or it comes before the "(".
QString PortNameOf(const QString& friendlyName);
// Appends each name that is a serial port (it says "COM" or its port name is a kernel serial
// device name) to its list; the tests are case-sensitive.
void SortPortFriendlyNames(const QStringList& friendlyNames, PortLists& lists);
// The port names of a list, in its order, without the empty ones.
QStringList PortNamesOf(const QStringList& friendlyNames);

// The items of the manual port panel's combo box: the port names of the bridge and other lists
// on the serial link, of the Bluetooth list on the Bluetooth link; empty names left out.
QStringList ManualPanelPortNames(const PortLists& lists, bool serialLink);
// The manual panel's choice is kept in the setting "port" (which stores the number the text
// begins with); nothing reads it back.
void StorePortSelection(const QString& comboText);

// The numbered pass of a scan: for n from 0 to 254, ttyUSBn, ttyACMn, ttySn and rfcommn.
QStringList NumberedPassPortNames();
