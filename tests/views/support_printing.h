// Printed pages as images: a PDF job's pages turned into PNG files and read back, and the place of a
// client pixel of the view on such a page.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <vector>

class QPrinter;

// The pages of a PDF file rendered at dpi dots per inch (empty when the file cannot be rendered).
std::vector<QImage> RenderPdfPages(const QString& pdfPath, int dpi);

// Where client pixel (x, y) of a client of clientWidth x clientHeight lands on a page rendered at
// dpi: the client is stretched onto 1092 x 764 units of 1/96 inch from the printable area's origin.
QPoint PagePixelOfClient(const QPrinter& printer, int dpi, int clientWidth, int clientHeight, int x, int y);

// Whether a colour is within tolerance of another in each channel.
bool NearColor(const QColor& actual, const QColor& expected, int tolerance);
// Whether a pixel near point (within radius) is drawn mostly red: the SpO2 curve, even where the
// rendering blends it with its neighbours.
bool RedNear(const QImage& page, const QPoint& point, int radius);
