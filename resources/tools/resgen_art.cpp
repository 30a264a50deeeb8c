#include "resources/tools/resgen_art.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QTextDocument>
#include <cmath>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, const QSize&)>;

bool Draw(const QString& path, QSize size, const Drawing& drawing)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing(painter, size);
    }
    return image.save(path, "PNG");
}

QPainterPath PulseCurve(const QRectF& area)
{
    // A flat line with one heartbeat spike, scaled into the area.
    static const QPointF kPoints[]
        = { { 0.0, 0.6 }, { 0.30, 0.6 }, { 0.38, 0.45 }, { 0.44, 0.6 }, { 0.50, 0.6 }, { 0.56, 0.05 },
              { 0.63, 0.95 }, { 0.69, 0.6 }, { 0.78, 0.6 }, { 0.84, 0.48 }, { 0.90, 0.6 }, { 1.0, 0.6 } };
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : kPoints) {
        const QPointF mapped(area.left() + point.x() * area.width(), area.top() + point.y() * area.height());
        if (first)
            path.moveTo(mapped);
        else
            path.lineTo(mapped);
        first = false;
    }
    return path;
}

QPainterPath Heart(const QRectF& box)
{
    const double w = box.width();
    const double h = box.height();
    QPainterPath path;
    path.moveTo(box.left() + w / 2, box.top() + h * 0.95);
    path.cubicTo(box.left() - w * 0.1, box.top() + h * 0.55, box.left() + w * 0.05, box.top() - h * 0.05,
        box.left() + w / 2, box.top() + h * 0.25);
    path.cubicTo(box.left() + w * 0.95, box.top() - h * 0.05, box.left() + w * 1.1, box.top() + h * 0.55,
        box.left() + w / 2, box.top() + h * 0.95);
    return path;
}

void DrawHeartWithPulse(QPainter& painter, const QSize& size)
{
    const QRectF box(size.width() * 0.06, size.height() * 0.1, size.width() * 0.88, size.height() * 0.82);
    painter.setPen(QPen(QColor(120, 0, 20), std::max(1.0, size.width() / 32.0)));
    painter.setBrush(QColor(210, 30, 50));
    painter.drawPath(Heart(box));
    painter.setPen(
        QPen(Qt::white, std::max(1.5, size.width() / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PulseCurve(QRectF(box.left() + box.width() * 0.1, box.top() + box.height() * 0.15,
        box.width() * 0.8, box.height() * 0.5)));
}

void DrawBackgroundTile(QPainter& painter, const QSize& size)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(92, 112, 136));
    painter.setPen(QColor(100, 121, 146));
    for (int d = -size.height(); d < size.width(); d += 10)
        painter.drawLine(d, size.height() - 1, d + size.height() - 1, 0);
}

void DrawSplash(QPainter& painter, const QSize& size)
{
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor(18, 46, 92));
    gradient.setColorAt(1.0, QColor(16, 122, 128));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    painter.setPen(QPen(QColor(120, 230, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(PulseCurve(QRectF(20, size.height() * 0.58, size.width() - 40, size.height() * 0.3)));

    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(size.height() / 5);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, size.height() / 10, size.width(), size.height() / 4), Qt::AlignCenter,
        QStringLiteral("Tandrel"));
    QFont subtitle(QStringLiteral("Liberation Sans"));
    subtitle.setPixelSize(size.height() / 14);
    painter.setFont(subtitle);
    painter.setPen(QColor(220, 235, 240));
    painter.drawText(QRect(0, size.height() * 36 / 100, size.width(), size.height() / 8), Qt::AlignCenter,
        QStringLiteral("Pulse oximetry recordings"));
    painter.drawText(QRect(0, size.height() * 88 / 100, size.width() - 12, size.height() / 10),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Ver 3.2.3"));
}

// Toolbar images, 16 x 15 each, in the order of the toolbar's buttons.
void DrawCaptureImage(QPainter& painter, const QRect& cell)
{
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawRoundedRect(QRectF(cell.left() + 2.5, cell.top() + 1.5, 7, 12), 1.5, 1.5);
    painter.fillRect(QRectF(cell.left() + 4, cell.top() + 3, 4, 3), QColor(30, 160, 90));
    painter.setPen(QPen(QColor(20, 90, 200), 1.6));
    painter.drawLine(
        QPointF(cell.left() + 12.5, cell.top() + 3), QPointF(cell.left() + 12.5, cell.top() + 11));
    painter.drawLine(
        QPointF(cell.left() + 10, cell.top() + 8.5), QPointF(cell.left() + 12.5, cell.top() + 11.5));
    painter.drawLine(
        QPointF(cell.left() + 15, cell.top() + 8.5), QPointF(cell.left() + 12.5, cell.top() + 11.5));
}

void DrawOpenImage(QPainter& painter, const QRect& cell)
{
    painter.setPen(QColor(120, 90, 10));
    painter.setBrush(QColor(240, 200, 80));
    QPolygonF folder({ { cell.left() + 1.5, cell.top() + 3.5 }, { cell.left() + 6.0, cell.top() + 3.5 },
        { cell.left() + 7.5, cell.top() + 5.0 }, { cell.left() + 14.5, cell.top() + 5.0 },
        { cell.left() + 14.5, cell.top() + 13.5 }, { cell.left() + 1.5, cell.top() + 13.5 } });
    painter.drawPolygon(folder);
    painter.setBrush(QColor(252, 226, 130));
    painter.drawPolygon(
        QPolygonF({ { cell.left() + 3.5, cell.top() + 7.5 }, { cell.left() + 15.5, cell.top() + 7.5 },
            { cell.left() + 14.5, cell.top() + 13.5 }, { cell.left() + 1.5, cell.top() + 13.5 } }));
}

void DrawBluetoothImage(QPainter& painter, const QRect& cell)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 90, 200));
    painter.drawRoundedRect(QRectF(cell.left() + 3, cell.top() + 0.5, 10, 14), 4, 4);
    painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double x = cell.left() + 8;
    const double y = cell.top();
    painter.drawPolyline(QPolygonF({ { x - 3, y + 4.5 }, { x + 2.5, y + 9.5 }, { x, y + 12 }, { x, y + 2.5 },
        { x + 2.5, y + 5 }, { x - 3, y + 10 } }));
}

void DrawPrintImage(QPainter& painter, const QRect& cell)
{
    painter.setPen(QColor(50, 50, 50));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(cell.left() + 4.5, cell.top() + 1.5, 7, 5));
    painter.setBrush(QColor(160, 160, 170));
    painter.drawRect(QRectF(cell.left() + 1.5, cell.top() + 5.5, 13, 6));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(cell.left() + 4.5, cell.top() + 9.5, 7, 4));
    painter.fillRect(QRectF(cell.left() + 12, cell.top() + 7, 1.5, 1.5), QColor(40, 200, 60));
}

void DrawArrowImage(QPainter& painter, const QRect& cell, bool up)
{
    painter.setPen(QColor(20, 80, 40));
    painter.setBrush(QColor(50, 170, 80));
    const double top = cell.top() + 1.5;
    const double bottom = cell.top() + 13.5;
    const double mid = cell.left() + 8;
    QPolygonF arrow = up
        ? QPolygonF({ { mid, top }, { mid + 6, top + 6 }, { mid + 2.5, top + 6 }, { mid + 2.5, bottom },
            { mid - 2.5, bottom }, { mid - 2.5, top + 6 }, { mid - 6, top + 6 } })
        : QPolygonF({ { mid, bottom }, { mid + 6, bottom - 6 }, { mid + 2.5, bottom - 6 }, { mid + 2.5, top },
            { mid - 2.5, top }, { mid - 2.5, bottom - 6 }, { mid - 6, bottom - 6 } });
    painter.drawPolygon(arrow);
}

void DrawAboutImage(QPainter& painter, const QRect& cell)
{
    painter.setPen(QColor(10, 60, 150));
    painter.setBrush(QColor(60, 130, 230));
    painter.drawEllipse(QRectF(cell.left() + 1.5, cell.top() + 0.5, 13, 13));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(
        QRectF(cell.left() + 1.5, cell.top() + 0.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawToolbarStrip(QPainter& painter, const QSize&)
{
    const auto cell = [](int index) { return QRect(index * 16, 0, 16, 15); };
    DrawCaptureImage(painter, cell(0));
    DrawOpenImage(painter, cell(1));
    DrawBluetoothImage(painter, cell(2));
    DrawPrintImage(painter, cell(3));
    DrawArrowImage(painter, cell(4), true);
    DrawArrowImage(painter, cell(5), false);
    DrawAboutImage(painter, cell(6));
}

// The flags are drawn simply, in 16 x 16 with a 16 x 11 field.
const QRectF kFlagField(0, 2.5, 16, 11);

void DrawEnglishFlag(QPainter& painter, const QSize&)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(kFlagField, QColor(1, 33, 105));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(kFlagField.topLeft(), kFlagField.bottomRight());
    painter.drawLine(kFlagField.bottomLeft(), kFlagField.topRight());
    painter.setPen(QPen(QColor(200, 16, 46), 1));
    painter.drawLine(kFlagField.topLeft(), kFlagField.bottomRight());
    painter.drawLine(kFlagField.bottomLeft(), kFlagField.topRight());
    painter.fillRect(QRectF(6, 2.5, 4, 11), Qt::white);
    painter.fillRect(QRectF(0, 6.5, 16, 3), Qt::white);
    painter.fillRect(QRectF(7, 2.5, 2, 11), QColor(200, 16, 46));
    painter.fillRect(QRectF(0, 7, 16, 2), QColor(200, 16, 46));
}

void DrawFrenchFlag(QPainter& painter, const QSize&)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 2.5, 5.33, 11), QColor(0, 35, 149));
    painter.fillRect(QRectF(5.33, 2.5, 5.34, 11), Qt::white);
    painter.fillRect(QRectF(10.67, 2.5, 5.33, 11), QColor(237, 41, 57));
}

QPolygonF Star(QPointF centre, double outer)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? outer : outer * 0.4;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return star;
}

void DrawChineseFlag(QPainter& painter, const QSize&)
{
    painter.fillRect(kFlagField, QColor(222, 41, 16));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 222, 0));
    painter.drawPolygon(Star(QPointF(3.5, 6), 2.6));
    for (const QPointF& centre : { QPointF(7, 3.9), QPointF(8.2, 5.4), QPointF(8.2, 7.3), QPointF(7, 8.7) })
        painter.drawPolygon(Star(centre, 0.9));
}

} // namespace

bool DrawArt(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    return Draw(path("bitmap_131.png"), { 100, 100 }, DrawBackgroundTile)
        && Draw(path("bitmap_142.png"), { 360, 220 }, DrawSplash)
        && Draw(path("bitmap_215.png"), { 48, 48 }, DrawHeartWithPulse)
        && Draw(path("bitmap_128.png"), { 7 * 16, 15 }, DrawToolbarStrip)
        && Draw(path("icon_128.png"), { 32, 32 }, DrawHeartWithPulse)
        && Draw(path("icon_227.png"), { 16, 16 }, DrawEnglishFlag)
        && Draw(path("icon_228.png"), { 16, 16 }, DrawFrenchFlag)
        && Draw(path("icon_229.png"), { 16, 16 }, DrawChineseFlag);
}

bool WriteManual(const QString& markdownPath, const QString& pdfPath)
{
    QFile source(markdownPath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QTextDocument document;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(pdfPath);
    writer.setTitle(QStringLiteral("Tandrel User Manual"));
    writer.setCreator(QStringLiteral("Tandrel"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);
    document.print(&writer);
    return QFile::exists(pdfPath);
}
