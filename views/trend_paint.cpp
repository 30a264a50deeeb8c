#include "views/trend_paint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

void DrawTextInCell(QPainter& painter, const QString& text, const TrendRect& cell, unsigned format)
{
    if (cell.IsEmpty() || text.isEmpty())
        return;
    const QFont font = painter.font();
    int x = cell.left;
    if (format & kTextCenter)
        x = cell.left + (cell.Width() - QFontMetrics(font).horizontalAdvance(text)) / 2;
    int y = cell.top;
    if ((format & kTextSingleLine) && (format & kTextVCenter))
        y = cell.top + (cell.Height() - FontCellHeight(font)) / 2;

    painter.save();
    painter.setClipRect(cell.ToQRect());
    painter.setPen(SolidPen(Qt::black));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QPoint(x, y + qRound(QFontMetricsF(font).ascent())), text);
    painter.restore();
}

int TextWidth(const QPainter& painter, const QString& text)
{
    return QFontMetrics(painter.font()).horizontalAdvance(text);
}

int AverageCharWidth(const QPainter& painter)
{
    return QFontMetrics(painter.font()).averageCharWidth();
}

int MaxCharWidth(const QPainter& painter)
{
    return QFontMetrics(painter.font()).maxWidth();
}

void FillRect(QPainter& painter, const TrendRect& rect, const QColor& color)
{
    if (!rect.IsEmpty())
        painter.fillRect(rect.ToQRect(), color);
}

void DrawRaisedOuterEdge(QPainter& painter, const TrendRect& rect)
{
    if (rect.IsEmpty())
        return;
    const int lastX = rect.right - 1;
    const int lastY = rect.bottom - 1;
    painter.fillRect(QRect(rect.left, rect.top, rect.Width(), 1), kEdgeLight);
    painter.fillRect(QRect(rect.left, rect.top, 1, rect.Height()), kEdgeLight);
    painter.fillRect(QRect(rect.left, lastY, rect.Width(), 1), kEdgeDark);
    painter.fillRect(QRect(lastX, rect.top, 1, rect.Height()), kEdgeDark);
}

namespace {
// The pixel before to on the way from from.
int StepBack(int from, int to)
{
    return from < to ? to - 1 : (from > to ? to + 1 : to);
}
} // namespace

void DrawLineTo(QPainter& painter, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    if (painter.pen().width() <= 1 && (x1 == x2 || y1 == y2)) {
        // Qt draws both end points of a thin line: stop one pixel short.
        painter.drawLine(x1, y1, StepBack(x1, x2), StepBack(y1, y2));
        return;
    }
    painter.drawLine(x1, y1, x2, y2);
}

QPen SolidPen(const QColor& color, int width)
{
    QPen pen(color);
    pen.setStyle(Qt::SolidLine);
    if (width <= 1) {
        pen.setWidth(1);
        pen.setCapStyle(Qt::SquareCap); // a thin line covers both of its end points
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

PenScope::PenScope(QPainter& painter, const QPen& pen)
    : m_painter(painter)
    , m_previous(painter.pen())
{
    m_painter.setPen(pen);
}

PenScope::~PenScope()
{
    m_painter.setPen(m_previous);
}

FontScope::FontScope(QPainter& painter, const QFont& font)
    : m_painter(painter)
    , m_previous(painter.font())
{
    m_painter.setFont(font);
}

FontScope::~FontScope()
{
    m_painter.setFont(m_previous);
}

QImage NewPageBitmap(int width, int height)
{
    return QImage(width, height, QImage::Format_RGB32);
}

int FontCellHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return qRound(metrics.ascent() + metrics.descent());
}

QFont FontForCellHeight(int cellHeight, int weight, bool italic)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // Chinese text takes simplified glyph forms whatever the desktop's own language is.
    font.setFamilies({ QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC") });
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setKerning(false);

    // The face's cell in em units, measured at a large size, gives the em size of the cell.
    constexpr int kLargePixels = 1000;
    font.setPixelSize(kLargePixels);
    const double cellPerEm = FontCellHeight(font) / static_cast<double>(kLargePixels);
    font.setPixelSize(std::max(1, qRound(cellHeight / (cellPerEm > 0 ? cellPerEm : 1.0))));
    return font;
}
