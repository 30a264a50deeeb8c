#include "app/mdi_client.h"

#include "app/resource_library.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {
const QColor kNameColour(196, 196, 196);
const QString kProductName = QStringLiteral("Tandrel");
} // namespace

CMdiClient::CMdiClient(QWidget* parent)
    : QMdiArea(parent)
{
}

CMdiClient::~CMdiClient() = default;

QImage CMdiClient::DrawNameOnTile(const QImage& tile)
{
    QImage named = tile.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&named);
    painter.setPen(kNameColour);
    painter.drawText(
        QRect(0, 0, named.width(), named.height()), Qt::AlignCenter | Qt::TextSingleLine, kProductName);
    return named;
}

bool CMdiClient::SetBitmap(int bitmapId)
{
    return SetTileImage(LoadBitmapRes(bitmapId));
}

bool CMdiClient::SetTileImage(const QImage& tile)
{
    setUpdatesEnabled(false);
    m_pBitmap.reset();
    // The name is drawn once, here: drawn at every erase it would pile up on the same tile.
    if (!tile.isNull())
        m_pBitmap = std::make_unique<QImage>(DrawNameOnTile(tile));
    setUpdatesEnabled(true);
    viewport()->update();
    return m_pBitmap != nullptr;
}

void CMdiClient::paintEvent(QPaintEvent* event)
{
    if (!m_pBitmap) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const int tileWidth = m_pBitmap->width();
    const int tileHeight = m_pBitmap->height();
    const QSize client = viewport()->size();
    for (int x = 0; x < client.width(); x += tileWidth) {
        for (int y = 0; y < client.height(); y += tileHeight)
            painter.drawImage(x, y, *m_pBitmap);
    }
}

void CMdiClient::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    if (m_pBitmap)
        viewport()->update();
}
