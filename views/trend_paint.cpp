#include "views/trend_paint.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>

void DrawTextInCell(
    QPainter& painter, const PageFont& font, const QString& text, const TrendRect& cell, unsigned format)
{
    if (cell.IsEmpty() || text.isEmpty())
        return;
    int x = cell.left;
    if (format & kTextCenter)
        x = cell.left + (cell.Width() - QFontMetrics(font).horizontalAdvance(text)) / 2;
    int y = cell.top;
    if ((format & kTextSingleLine) && (format & kTextVCenter))
        y = cell.top + (cell.Height() - font.CellHeight()) / 2;

    painter.save();
    painter.setClipRect(cell.ToQRect());
    painter.setFont(font);
    painter.setPen(SolidPen(Qt::black));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QPoint(x, y + font.Ascent()), text);
    painter.restore();
}

int TextWidth(const QPainter& painter, const QString& text)
{
    return QFontMetrics(painter.font()).horizontalAdvance(text);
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

namespace {
// A size at which the face's advances and extents are its design units.
constexpr int kDesignPixels = 2048;

// The face at the design size: glyph advances there are whole design units.
QFont DesignFace(const QFont& font)
{
    QFont design(font);
    design.setPixelSize(kDesignPixels);
    return design;
}

// The ascent plus the descent of a face: the cell of a font whose height is given as positive.
double CellOf(const QFontMetricsF& metrics)
{
    return metrics.ascent() + metrics.descent();
}

// The classic average character width: the lower-case letters and the space, weighted by how
// often they occur in text (per thousand).
double WeightedAverageAdvance(const QFontMetricsF& metrics)
{
    static constexpr int kLetterWeights[26] = { 64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56, 17,
        4, 49, 56, 71, 31, 10, 18, 3, 18, 2 };
    constexpr int kSpaceWeight = 166;
    double sum = kSpaceWeight * metrics.horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < 26; ++i)
        sum += kLetterWeights[i] * metrics.horizontalAdvance(QLatin1Char(static_cast<char>('a' + i)));
    return sum / 1000.0;
}

// A design figure of the face scaled to the cell height and rounded to whole pixels.
int ScaledToCell(double designFigure, double designCell, int cellHeight)
{
    return designCell > 0 ? qRound(designFigure * cellHeight / designCell) : 0;
}
} // namespace

PageFont::PageFont(int cellHeight, int weight, bool italic)
    : QFont(FontForCellHeight(cellHeight, weight, italic))
    , m_cellHeight(cellHeight)
{
    const QFontMetricsF design(DesignFace(*this));
    const double designCell = CellOf(design);
    m_ascent = ScaledToCell(design.ascent(), designCell, cellHeight);
    m_averageCharWidth = ScaledToCell(WeightedAverageAdvance(design), designCell, cellHeight);
    m_maxCharWidth = ScaledToCell(design.maxWidth(), designCell, cellHeight);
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

    // The face's cell in em units, measured at the design size, gives the em size of the cell.
    const double cellPerEm = CellOf(QFontMetricsF(DesignFace(font))) / kDesignPixels;
    font.setPixelSize(std::max(1, qRound(cellHeight / (cellPerEm > 0 ? cellPerEm : 1.0))));
    return font;
}
