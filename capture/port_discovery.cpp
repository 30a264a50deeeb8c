#include "capture/port_discovery.h"

#include "app/settings_store.h"
#include "capture/ccom.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QTextStream>
#include <cstdlib>

namespace {

// The friendly-name buffer of the enumeration holds 1,024 UTF-16 units with the final zero.
constexpr qsizetype kMaxFriendlyNameUnits = 1023;

QStringList FriendlyNamesFromFile(const QString& path)
{
    QStringList names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream lines(&file);
    while (!lines.atEnd())
        names.append(lines.readLine());
    return names;
}

QStringList FriendlyNamesFromSystem()
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names.append(PortFriendlyName(port.description(), port.portName()));
    return names;
}

bool IsListedPort(const QString& friendlyName)
{
    return friendlyName.contains(QLatin1String("COM")) || IsSerialPortName(PortNameOf(friendlyName));
}

} // namespace

QStringList PresentPortFriendlyNames()
{
    const char* listFile = std::getenv("TANDREL_PORT_LIST");
    QStringList names = (listFile != nullptr && *listFile != '\0')
        ? FriendlyNamesFromFile(QString::fromLocal8Bit(listFile))
        : FriendlyNamesFromSystem();
    names.removeIf([](const QString& name) { return name.size() > kMaxFriendlyNameUnits; });
    return names;
}

QString PortFriendlyName(const QString& description, const QString& portName)
{
    QString text = description.trimmed().isEmpty() ? QStringLiteral("Serial Port") : description.trimmed();
    if (portName.startsWith(QLatin1String("rfcomm")) && !text.contains(QLatin1String("Bluetooth")))
        text = QStringLiteral("Bluetooth ") + text;
    return text + QStringLiteral(" (") + portName + QLatin1Char(')');
}

QString PortNameOf(const QString& friendlyName)
{
    const qsizetype open = friendlyName.indexOf(QLatin1Char('('));
    const qsizetype close = friendlyName.indexOf(QLatin1Char(')'));
    const qsizetype start = open + 1;
    const qsizetype length = close - open - 1;
    if (length <= 0 || start >= friendlyName.size())
        return {};
    return friendlyName.mid(start, length);
}

void SortPortFriendlyNames(const QStringList& friendlyNames, PortLists& lists)
{
    for (const QString& name : friendlyNames) {
        if (!IsListedPort(name))
            continue;
        if (name.contains(QLatin1String("CP210")))
            lists.m_arrCp210Ports.append(name);
        else if (name.contains(QLatin1String("Bluetooth")))
            lists.m_arrBluetoothPorts.append(name);
        else
            lists.m_arrOtherPorts.append(name);
    }
}

QStringList PortNamesOf(const QStringList& friendlyNames)
{
    QStringList names;
    for (const QString& friendlyName : friendlyNames) {
        const QString name = PortNameOf(friendlyName);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList ManualPanelPortNames(const PortLists& lists, bool serialLink)
{
    if (!serialLink)
        return PortNamesOf(lists.m_arrBluetoothPorts);
    return PortNamesOf(lists.m_arrCp210Ports) + PortNamesOf(lists.m_arrOtherPorts);
}

void StorePortSelection(const QString& comboText)
{
    WriteSetting(QStringLiteral("port"), comboText);
}

QStringList NumberedPassPortNames()
{
    QStringList names;
    names.reserve(4 * 255);
    for (int n = 0; n <= 254; ++n) {
        for (const char* prefix : { "ttyUSB", "ttyACM", "ttyS", "rfcomm" })
            names.append(QLatin1String(prefix) + QString::number(n));
    }
    return names;
}
