#include "wistolink/device_dialog.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wistolink {

namespace {

constexpr int kLinkPollMs = 50;
constexpr int kLinkTimeoutMs = 20000;

} // namespace

DeviceDialog::DeviceDialog(QWidget* parent)
    : QDialog(parent)
    , m_status(new QLabel(this))
    , m_devices(new QListWidget(this))
    , m_search(new QPushButton(tr("Search"), this))
    , m_connect(new QPushButton(tr("Connect"), this))
{
    setWindowTitle(tr("Bluetooth Recorder"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->addButton(m_search, QDialogButtonBox::ActionRole);
    buttons->addButton(m_connect, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_devices);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_search, &QPushButton::clicked, this, &DeviceDialog::StartSearch);
    connect(m_connect, &QPushButton::clicked, this, &DeviceDialog::ConnectChosen);
    connect(m_devices, &QListWidget::itemDoubleClicked, this, &DeviceDialog::ConnectChosen);
    connect(m_devices, &QListWidget::currentRowChanged, this,
        [this](int row) { m_connect->setEnabled(row >= 0); });
    m_connect->setEnabled(false);

    if (!QBluetoothLocalDevice().isValid()) {
        m_status->setText(tr("No Bluetooth adapter was found."));
        m_search->setEnabled(false);
        return;
    }
    m_agent = new QBluetoothDeviceDiscoveryAgent(this);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &DeviceDialog::AddDevice);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, [this] {
        m_status->setText(tr("Search finished. Choose the recorder."));
        m_search->setEnabled(true);
    });
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
        m_status->setText(tr("The search failed: %1").arg(m_agent->errorString()));
        m_search->setEnabled(true);
    });
    StartSearch();
}

DeviceDialog::~DeviceDialog() = default;

void DeviceDialog::StartSearch()
{
    if (m_agent == nullptr)
        return;
    m_devices->clear();
    m_status->setText(tr("Searching for Bluetooth devices ..."));
    m_search->setEnabled(false);
    m_agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void DeviceDialog::AddDevice(const QBluetoothDeviceInfo& device)
{
    const QString address = device.address().toString();
    if (!m_devices->findItems(QStringLiteral("(%1)").arg(address), Qt::MatchEndsWith).isEmpty())
        return;
    const QString name = device.name().isEmpty() ? tr("Unnamed device") : device.name();
    auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name, address), m_devices);
    item->setData(Qt::UserRole, address);
}

void DeviceDialog::ConnectChosen()
{
    QListWidgetItem* item = m_devices->currentItem();
    if (item == nullptr)
        return;
    if (m_agent != nullptr)
        m_agent->stop();
    m_search->setEnabled(false);
    m_connect->setEnabled(false);
    m_status->setText(tr("Linking to %1 ...").arg(item->text()));
    m_transport
        = std::make_unique<BluetoothTransport>(QBluetoothAddress(item->data(Qt::UserRole).toString()));
    m_transport->StartConnecting();
    m_waitedMs = 0;
    WaitForLink();
}

void DeviceDialog::WaitForLink()
{
    if (m_transport->IsLinked()) {
        accept();
        return;
    }
    if (m_transport->HasFailed() || m_waitedMs >= kLinkTimeoutMs) {
        m_transport.reset();
        m_status->setText(tr("The recorder could not be linked. Is it switched on and paired?"));
        m_search->setEnabled(m_agent != nullptr);
        m_connect->setEnabled(m_devices->currentRow() >= 0);
        return;
    }
    m_waitedMs += kLinkPollMs;
    QTimer::singleShot(kLinkPollMs, this, &DeviceDialog::WaitForLink);
}

} // namespace wistolink
