// The real program on a virtual X server, read through a real accessibility bus (AT-SPI) as a
// screen reader reads it: after every language switch the File menu lists its items with their
// new texts. The switches are made as a user makes them: the language button pressed through
// its accessible action, the language picked in the dialog with the keyboard.
#include "support/x_server.h"
#include "test_startup_support.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kCallTimeoutMs = 5000;
constexpr qsizetype kFileMenuItems = 10; // besides its three separators
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// One accessible object: the bus name of its program and its object path.
struct Ref {
    QString service;
    QString path;
};

// A client of the accessibility bus, found through the session bus as screen readers find it.
class AtspiClient {
public:
    ~AtspiClient()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi-test-a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi-test-session"));
    }

    bool Connect(const QString& sessionAddress)
    {
        const QDBusConnection session
            = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("atspi-test-session"));
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, kStartTimeoutMs);
        const QString address = reply.arguments().value(0).toString();
        if (address.isEmpty())
            return false;
        m_bus = QDBusConnection::connectToBus(address, QStringLiteral("atspi-test-a11y"));
        return m_bus.isConnected();
    }

    std::vector<Ref> Children(const Ref& object) const
    {
        std::vector<Ref> children;
        const QDBusMessage reply = Call(object, kAccessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return children;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            children.push_back({ service, path.path() });
        }
        list.endArray();
        return children;
    }

    QString Role(const Ref& object) const
    {
        return Call(object, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
    }

    QString Name(const Ref& object) const
    {
        const QDBusMessage reply = Call(object, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), { kAccessible, QStringLiteral("Name") });
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    // Runs the object's first action without waiting: the program answers once a modal dialog
    // the action opens is closed.
    void Press(const Ref& object) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            object.service, object.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        call << 0;
        m_bus.asyncCall(call);
    }

    // The first object below from (depth first) with the role and, when given, the name; the
    // menus are not searched.
    std::optional<Ref> Find(const Ref& from, const QString& role, const QString& name = {}) const
    {
        for (const Ref& child : Children(from)) {
            const QString childRole = Role(child);
            if (childRole == role && (name.isNull() || Name(child) == name))
                return child;
            if (childRole == QLatin1String("menu bar"))
                continue;
            if (std::optional<Ref> found = Find(child, role, name))
                return found;
        }
        return std::nullopt;
    }

    std::optional<Ref> Application(const QString& name) const
    {
        const Ref registry { QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root") };
        for (const Ref& application : Children(registry)) {
            if (Name(application) == name)
                return application;
        }
        return std::nullopt;
    }

private:
    QDBusMessage Call(const Ref& object, const QString& interface, const QString& method,
        const QVariantList& arguments = {}) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        call.setArguments(arguments);
        return m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    }

    QDBusConnection m_bus { QString() };
};

// A session bus of the test's own; the accessibility bus is started on it on demand.
class SessionBus {
public:
    ~SessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    QString Start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(10000))
            return {};
        if (!QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return {};
        return QString::fromLatin1(m_daemon.readLine()).trimmed();
    }

private:
    QProcess m_daemon;
};

// The program in the language of each step; keys pick the language in the dialog (its list is
// in folder order: English, Français, 中文(简体)).
struct Step {
    int lcid;
    const char* keys; // nullptr: the language in force at start
    const char* languageButton; // the language button's name, also the language dialog's caption
    const char* fileMenu;
    const char* item; // one of the File menu's items
};

const Step kSteps[] = {
    { 1033, nullptr, "Language", "File", "Close" },
    { 1036, "Down", "Langue", "Fichier", "Fermer" },
    { 2052, "Down", "语言", "文件", "关闭" },
    { 1033, "Up Up", "Language", "File", "Close" },
};

TEST(LanguageAtspi, EveryMenuItemIsReadInTheNewLanguageAfterEachSwitch)
{
    test_support::XServer display;
    ASSERT_TRUE(display.Start()) << "no virtual X server";
    SessionBus session;
    const QString sessionAddress = session.Start();
    ASSERT_FALSE(sessionAddress.isEmpty()) << "no session bus";
    test_support::SetLanguageSetting(1033);

    QProcessEnvironment environment = display.Environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(test_support::BuiltProgramFolder() + QStringLiteral("/Tandrel"), {});
    ASSERT_TRUE(program.waitForStarted(kStartTimeoutMs));
    const auto endProgram = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished();
        }
    });

    AtspiClient client;
    ASSERT_TRUE(client.Connect(sessionAddress)) << "no accessibility bus";
    std::optional<Ref> application;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            application = client.Application(QStringLiteral("Tandrel"));
            return application && client.Find(*application, QStringLiteral("menu bar"));
        },
        kStartTimeoutMs));

    // The File menu's title and the names of the items a screen reader reaches in it.
    const auto fileMenu = [&]() -> std::pair<QString, QStringList> {
        const std::optional<Ref> bar = client.Find(*application, QStringLiteral("menu bar"));
        const std::vector<Ref> titles = bar ? client.Children(*bar) : std::vector<Ref>();
        if (titles.empty())
            return {};
        QStringList items;
        for (const Ref& popup : client.Children(titles.front())) {
            for (const Ref& item : client.Children(popup)) {
                if (client.Role(item) == QLatin1String("menu item"))
                    items << client.Name(item).section(QLatin1Char('\t'), 0, 0);
            }
        }
        return { client.Name(titles.front()), items };
    };

    const char* languageButton = nullptr;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.lcid);
        if (step.keys) {
            const std::optional<Ref> button
                = client.Find(*application, QStringLiteral("push button"), QString::fromUtf8(languageButton));
            ASSERT_TRUE(button) << "no language button " << languageButton;
            client.Press(*button);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return display.Tool(
                               { QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") })
                        == QString::fromUtf8(languageButton);
                },
                kStartTimeoutMs))
                << "the language dialog did not open";
            display.Tool(QStringList { QStringLiteral("key") }
                + QString::fromLatin1(step.keys).split(QLatin1Char(' '))
                + QStringList { QStringLiteral("Return") });
        }
        const QString title = QString::fromUtf8(step.fileMenu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu().first == title; }, kStartTimeoutMs))
            << "the File menu is not titled " << step.fileMenu;
        const QStringList items = fileMenu().second;
        EXPECT_EQ(items.size(), kFileMenuItems) << items.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(items.contains(QString::fromUtf8(step.item)))
            << "no \"" << step.item << "\" in \"" << items.join(QStringLiteral("\", \"")).toStdString()
            << '"';
        languageButton = step.languageButton;
    }
}

} // namespace
