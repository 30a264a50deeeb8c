#include "views/trend_paint.h"

#include <QFontMetrics>
#include <QPainter>

void DrawTextInCell(QPainter& painter, const QString& text, const TrendRect& cell, unsigned format)
{
    if (cell.IsEmpty() || text.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    int x = cell.left;
    if (format & kTextCenter)
        x = cell.left + (cell.Width() - metrics.horizontalAdvance(text)) / 2;
    int y = cell.top;
    if ((format & kTextSingleLine) && (format & kTextVCenter))
        y = cell.top + (cell.Height() - metrics.height()) / 2;

    painter.save();
    painter.setClipRect(cell.ToQRect());
    painter.setPen(SolidPen(Qt::black));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.restore();
}

int TextWidth(const QPainter& painter, const QString& text)
{
    return painter.fontMetrics().horizontalAdvance(text);
}

int AverageCharWidth(const QPainter& painter)
{
    return painter.fontMetrics().averageCharWidth();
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

void DrawLineTo(QPainter& painter, int x1, int y1, int x2, int y2)
{
    // Flat caps leave the end point out, as the page's line drawing expects.
    painter.drawLine(x1, y1, x2, y2);
}

QPen SolidPen(const QColor& color, int width)
{
    QPen pen(color);
    pen.setStyle(Qt::SolidLine);
    if (width <= 1) {
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap); // a line ends before its end point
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

QFont FontForCellHeight(int cellHeight, int weight, bool italic)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setKerning(false);
    int pixelSize = std::max(1, cellHeight);
    for (; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= cellHeight)
            break;
    }
    font.setPixelSize(pixelSize);
    return font;
}
