// Drawing primitives of the printable pages: rectangles whose right and bottom edges lie outside
// them, text cells placed by the selected font's metrics, end-exclusive lines, raised box edges and
// fonts sized by their cell height. Every page drawer works in these terms; the conversion to Qt's
// inclusive rectangles happens only in TrendRect::ToQRect.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QString>

class QPainter;

// k % of a, truncated as integer arithmetic.
constexpr int Percent(int a, int k)
{
    return a * k / 100;
}

// A layout rectangle: left and top belong to it, right and bottom are the first coordinates outside.
struct TrendRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // The same pixels as a Qt rectangle (whose right and bottom are the last pixels inside).
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }

    friend bool operator==(const TrendRect&, const TrendRect&) = default;
};

// Text placement inside a cell; every text is clipped to its cell.
enum TextFormat : unsigned {
    kTextPlain = 0, // top-left of the cell, no further flags
    kTextSingleLine = 1u << 0,
    kTextVCenter = 1u << 1, // with kTextSingleLine: centred between top and bottom
    kTextCenter = 1u << 2, // centred between left and right
};

// A font of the pages as the program creates it: the page face ("Arial", drawn with its metric
// twin) with a positive cell height. The glyphs are drawn at the whole pixel size nearest that
// cell, but every layout step takes the face's metrics at the cell height itself: h is the cell
// height as given, a the classic average character width (the weighted average of the lower-case
// letters and the space), m the widest advance, each scaled from the face's own design figures
// and rounded to whole pixels.
class PageFont : public QFont {
public:
    // weight: 0 default, 700 bold.
    PageFont(int cellHeight, int weight, bool italic);

    int CellHeight() const { return m_cellHeight; } // h
    int Ascent() const { return m_ascent; } // the baseline's distance below the cell's top
    int AverageCharWidth() const { return m_averageCharWidth; } // a
    int MaxCharWidth() const { return m_maxCharWidth; } // m

private:
    int m_cellHeight;
    int m_ascent;
    int m_averageCharWidth;
    int m_maxCharWidth;
};

// Draws one line of text in font, black, on a transparent background; a vertically centred text
// is centred by the font's cell height.
void DrawTextInCell(
    QPainter& painter, const PageFont& font, const QString& text, const TrendRect& cell, unsigned format);
// Width of a text in the painter's font.
int TextWidth(const QPainter& painter, const QString& text);

void FillRect(QPainter& painter, const TrendRect& rect, const QColor& color);
// The thin raised border of a box: light top and left, dark bottom and right, one pixel wide.
void DrawRaisedOuterEdge(QPainter& painter, const TrendRect& rect);

// A line from (x1, y1) to (x2, y2) in the current pen. A thin straight line leaves its end point
// out; a slanted one and a wide one cover it.
void DrawLineTo(QPainter& painter, int x1, int y1, int x2, int y2);

// Colours of the raised edge.
inline const QColor kEdgeLight(227, 227, 227);
inline const QColor kEdgeDark(105, 105, 105);

// A solid pen of a width in pixels (1 is the thin line of the pages).
QPen SolidPen(const QColor& color, int width = 1);

// Selects a pen for one drawer and selects the previous one back when the drawer is done.
class PenScope {
public:
    PenScope(QPainter& painter, const QPen& pen);
    ~PenScope();
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    QPainter& m_painter;
    QPen m_previous;
};

// Selects a font and selects the previous one back at the end of the scope.
class FontScope {
public:
    FontScope(QPainter& painter, const QFont& font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    QPainter& m_painter;
    QFont m_previous;
};

// The page bitmap of one paint.
QImage NewPageBitmap(int width, int height);

// The page face ("Arial", drawn with its metric twin) at the whole pixel size whose cell comes
// nearest cellHeight. weight: 0 default, 700 bold.
QFont FontForCellHeight(int cellHeight, int weight, bool italic);
