#include "support_printing.h"

#include "views/view_printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

std::vector<QImage> RenderPdfPages(const QString& pdfPath, int dpi)
{
    QTemporaryDir folder;
    const QString prefix = folder.path() + QStringLiteral("/page");
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdfPath, prefix });
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        return {};
    // pdftoppm numbers the files with as many digits as the page count has.
    QStringList names
        = QDir(folder.path()).entryList({ QStringLiteral("page-*.png") }, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& name : names)
        pages.push_back(
            QImage(folder.path() + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32));
    return pages;
}

QPoint PagePixelOfClient(const QPrinter& printer, int dpi, int clientWidth, int clientHeight, int x, int y)
{
    const QRectF printable = printer.pageRect(QPrinter::Inch);
    const double unitsX = (x + 0.5) * kPageImageWidth / clientWidth;
    const double unitsY = (y + 0.5) * kPageImageHeight / clientHeight;
    return QPoint(static_cast<int>((printable.left() + unitsX / kPrintLogicalDpi) * dpi),
        static_cast<int>((printable.top() + unitsY / kPrintLogicalDpi) * dpi));
}

bool NearColor(const QColor& actual, const QColor& expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

bool RedNear(const QImage& page, const QPoint& point, int radius)
{
    for (int y = point.y() - radius; y <= point.y() + radius; ++y)
        for (int x = point.x() - radius; x <= point.x() + radius; ++x) {
            if (!page.valid(x, y))
                continue;
            const QColor color = page.pixelColor(x, y);
            if (color.red() > 200 && color.green() < 150 && color.blue() < 130)
                return true;
        }
    return false;
}
