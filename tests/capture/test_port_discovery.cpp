// Sorting the present ports into the bridge, Bluetooth and other lists, and the port name of a
// friendly name.
#include "capture/port_discovery.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(PortDiscovery, SortsFriendlyNamesIntoTheThreeListsInEnumerationOrder)
{
    const QStringList present {
        QStringLiteral("USB Serial Port (COM5)"), QStringLiteral("CP210x USB to UART Bridge (COM3)"),
        QStringLiteral("Standard Serial over Bluetooth link (COM8)"), QStringLiteral("Printer Port (LPT1)"),
        QStringLiteral("CP210x over Bluetooth (COM9)"), // both words: the bridge list only
        QStringLiteral("Communications Port COM1"), // listed, but its port name is empty
        QStringLiteral("modem on com4 (LPT2)"), // lower-case "com": not a serial port
        QStringLiteral("bluetooth link (COM6)"), // lower-case "bluetooth": an other port
        QStringLiteral("cp2102 bridge (COM7)"), // lower-case "cp210": an other port
        QStringLiteral("CP2102 USB to UART Bridge Controller (ttyUSB0)"),
        QStringLiteral("Bluetooth Serial Port (rfcomm0)"), QStringLiteral("Serial Port (ttyS0)"),
        QStringLiteral("Serial Port (ttyAMA0)"), // no kernel name the program opens
    };
    PortLists lists;
    SortPortFriendlyNames(present, lists);

    EXPECT_EQ(lists.m_arrCp210Ports,
        (QStringList { QStringLiteral("CP210x USB to UART Bridge (COM3)"),
            QStringLiteral("CP210x over Bluetooth (COM9)"),
            QStringLiteral("CP2102 USB to UART Bridge Controller (ttyUSB0)") }));
    EXPECT_EQ(lists.m_arrBluetoothPorts,
        (QStringList { QStringLiteral("Standard Serial over Bluetooth link (COM8)"),
            QStringLiteral("Bluetooth Serial Port (rfcomm0)") }));
    EXPECT_EQ(lists.m_arrOtherPorts,
        (QStringList { QStringLiteral("USB Serial Port (COM5)"), QStringLiteral("Communications Port COM1"),
            QStringLiteral("bluetooth link (COM6)"), QStringLiteral("cp2102 bridge (COM7)"),
            QStringLiteral("Serial Port (ttyS0)") }));
    EXPECT_EQ(PortNamesOf(lists.m_arrOtherPorts),
        (QStringList { QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"),
            QStringLiteral("ttyS0") }));
}

TEST(PortDiscovery, SortingAppendsToWhatTheListsHold)
{
    PortLists lists;
    lists.m_arrOtherPorts.append(QStringLiteral("USB Serial Port (ttyACM0)"));
    SortPortFriendlyNames({ QStringLiteral("USB Serial Port (ttyACM1)") }, lists);
    EXPECT_EQ(PortNamesOf(lists.m_arrOtherPorts),
        (QStringList { QStringLiteral("ttyACM0"), QStringLiteral("ttyACM1") }));
}

TEST(PortDiscovery, ManualPanelOffersThePortsOfTheLinkInUse)
{
    PortLists lists;
    SortPortFriendlyNames(
        { QStringLiteral("USB Serial Port (ttyACM0)"), QStringLiteral("Communications Port COM1"),
            QStringLiteral("CP2102 bridge (ttyUSB0)"), QStringLiteral("Bluetooth Serial Port (rfcomm0)") },
        lists);
    EXPECT_EQ(ManualPanelPortNames(lists, true),
        (QStringList { QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0") }));
    EXPECT_EQ(ManualPanelPortNames(lists, false), QStringList { QStringLiteral("rfcomm0") });
}

TEST(PortDiscovery, PortNameIsTheTextBetweenTheFirstParentheses)
{
    const struct {
        const char* friendlyName;
        const char* portName;
    } cases[] = {
        { "Port (COM5)", "COM5" },
        { "Port (ttyUSB0) (ttyUSB1)", "ttyUSB0" },
        { "Port (COM5", "" }, // no ")"
        { "Port )COM5(", "" }, // ")" before "("
        { "Port COM5)", "Port COM5" }, // ")" but no "(": everything before it
        { "Port ()", "" },
        { "Port (", "" },
        { "", "" },
        { "(a(b)c)", "a(b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortNameOf(QString::fromLatin1(c.friendlyName)), QString::fromLatin1(c.portName))
            << c.friendlyName;
}

TEST(PortDiscovery, FriendlyNameOfAnEnumeratedPort)
{
    EXPECT_EQ(
        PortFriendlyName(QStringLiteral("CP2102 USB to UART Bridge Controller"), QStringLiteral("ttyUSB0")),
        QStringLiteral("CP2102 USB to UART Bridge Controller (ttyUSB0)"));
    EXPECT_EQ(PortFriendlyName(QString(), QStringLiteral("ttyS0")), QStringLiteral("Serial Port (ttyS0)"));
    EXPECT_EQ(PortFriendlyName(QString(), QStringLiteral("rfcomm0")),
        QStringLiteral("Bluetooth Serial Port (rfcomm0)"));
    EXPECT_EQ(PortFriendlyName(QStringLiteral("Bluetooth SPP"), QStringLiteral("rfcomm1")),
        QStringLiteral("Bluetooth SPP (rfcomm1)"));
}

TEST(PortDiscovery, PortListFileReplacesTheEnumeration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ports"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CP210x USB to UART Bridge (ttyUSB3)\r\nSerial Port (ttyS1)\n");
    file.write(QByteArray(1100, 'x') + " (ttyS2)\n"); // too long for the name buffer: left out
    file.close();

    setenv("TANDREL_PORT_LIST", path.toLocal8Bit().constData(), 1);
    EXPECT_EQ(PresentPortFriendlyNames(),
        (QStringList {
            QStringLiteral("CP210x USB to UART Bridge (ttyUSB3)"), QStringLiteral("Serial Port (ttyS1)") }));
    setenv("TANDREL_PORT_LIST", dir.filePath(QStringLiteral("missing")).toLocal8Bit().constData(), 1);
    EXPECT_TRUE(PresentPortFriendlyNames().isEmpty());
    unsetenv("TANDREL_PORT_LIST");
}

TEST(PortDiscovery, NumberedPassTriesFourKindsForEachNumber)
{
    const QStringList names = NumberedPassPortNames();
    ASSERT_EQ(names.size(), 4 * 255);
    EXPECT_EQ(names.mid(0, 5),
        (QStringList { QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0"), QStringLiteral("ttyS0"),
            QStringLiteral("rfcomm0"), QStringLiteral("ttyUSB1") }));
    EXPECT_EQ(names.last(), QStringLiteral("rfcomm254"));
}

} // namespace
