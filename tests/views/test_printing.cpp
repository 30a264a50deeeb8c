// Printing and print preview of the trend view: the pages go to a PDF file, A4 landscape, each
// printed page showing the view page before it, stretched from the client onto 1092 x 764 units;
// the view ends on the page printed or shown last.
#include "app/message_box.h"
#include "app/messages.h"
#include "support_printing.h"
#include "support_trend.h"
#include "views/view_printing.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 700;
constexpr int kSamplesPerPage = 840; // at a client 1000 pixels wide
constexpr int kPngDpi = 96;
// SpO2 chart of a 1000 x 700 client: bottom edge 415, 140 pixels high.
constexpr int kSpO2ChartBottom = 415;
constexpr int kChartHeight = 140;
constexpr int kProbeColumn = 500;

// SpO2 of view page p: 40, 60, 80, so that each printed page tells which view page it shows.
int PageSpO2(int page)
{
    return 40 + 20 * page;
}

int SpO2Row(int spo2)
{
    return CTZ418TrendView::SpO2Row(kSpO2ChartBottom, spo2, kChartHeight);
}

class PrintingTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadRecording(
            3 * kSamplesPerPage, [](int i) { return std::pair(PageSpO2(i / kSamplesPerPage), 72); });
        harness.Paint();
        harness.PageInfos();
        pdfPath = folder.path() + QStringLiteral("/job.pdf");
        AppPrinter().setOutputFileName(pdfPath);
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            messages.push_back(text);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        SetPrintDialogHook({});
        SetPrintPreviewHook({});
        SetMessageBoxHook({});
        AppPrinter().setOutputFileName(QString());
    }

    // The print dialog answered with OK on the page range from..to (0: all pages).
    void AcceptPrintDialog(int from = 0, int to = 0)
    {
        SetPrintDialogHook([this, from, to](QPrintDialog& dialog) {
            dialogRange = { dialog.minPage(), dialog.maxPage() };
            if (from > 0) {
                dialog.printer()->setPrintRange(QPrinter::PageRange);
                dialog.printer()->setFromTo(from, to);
            }
            return int(QDialog::Accepted);
        });
    }

    // Which view page a printed page shows, read from the SpO2 curve's row; -1 when none matches.
    int ShownViewPage(const QImage& page) const
    {
        int shown = -1;
        for (int viewPage = 0; viewPage < 3; ++viewPage) {
            const QPoint point = PagePixelOfClient(AppPrinter(), kPngDpi, kClientWidth, kClientHeight,
                kProbeColumn, SpO2Row(PageSpO2(viewPage)));
            if (RedNear(page, point, 2))
                shown = shown == -1 ? viewPage : -2;
        }
        return shown;
    }

    TrendHarness harness { kClientWidth, kClientHeight };
    QTemporaryDir folder;
    QString pdfPath;
    std::pair<int, int> dialogRange { 0, 0 };
    std::vector<QString> messages;
};

TEST_F(PrintingTest, PrintsEveryPageOnA4LandscapeAndEndsOnTheLast)
{
    AcceptPrintDialog();
    harness.View().OnCommand(cmd::ID_FILE_PRINT);

    EXPECT_EQ(dialogRange, (std::pair(1, 3)));
    const std::vector<QImage> pages = RenderPdfPages(pdfPath, kPngDpi);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage& page = pages[i];
        // A4 landscape at 96 dpi: 1123 x 794.
        EXPECT_NEAR(page.width(), 1123, 2);
        EXPECT_NEAR(page.height(), 794, 2);
        EXPECT_EQ(ShownViewPage(page), static_cast<int>(i));
        // The page colour left of the header, and the bottom-right corner of the stretched client.
        for (const QPoint client : { QPoint(4, 300), QPoint(kClientWidth - 3, kClientHeight - 2) })
            EXPECT_TRUE(NearColor(page.pixelColor(PagePixelOfClient(AppPrinter(), kPngDpi, kClientWidth,
                                      kClientHeight, client.x(), client.y())),
                kTrendPageColor, 4))
                << client.x() << "," << client.y();
        // Beyond the page image area the paper stays white.
        const QPoint beyond = PagePixelOfClient(
            AppPrinter(), kPngDpi, kClientWidth, kClientHeight, kClientWidth + 10, kClientHeight + 10);
        EXPECT_EQ(page.pixelColor(beyond), QColor(Qt::white));
    }
    EXPECT_EQ(g_nCurPage, 2);
    const auto infos = harness.PageInfos();
    ASSERT_GE(infos.size(), 3u);
    EXPECT_EQ(std::vector(infos.begin(), infos.begin() + 3),
        (std::vector<std::pair<long long, long long>> { { 0, 3 }, { 1, 3 }, { 2, 3 } }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintingTest, PageRangeOfTheDialogPrintsTheViewPagesBeforeEachPrintPage)
{
    struct Case {
        int from, to;
        std::vector<int> viewPages;
    };
    const Case cases[] = {
        { 2, 3, { 1, 2 } }, { 1, 1, { 0 } }, { 3, 9, { 2 } }, // a range past the last page ends at it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        QFile::remove(pdfPath);
        AcceptPrintDialog(c.from, c.to);
        harness.View().OnCommand(cmd::ID_FILE_PRINT);

        const std::vector<QImage> pages = RenderPdfPages(pdfPath, kPngDpi);
        std::vector<int> shown;
        for (const QImage& page : pages)
            shown.push_back(ShownViewPage(page));
        EXPECT_EQ(shown, c.viewPages);
        EXPECT_EQ(g_nCurPage, c.viewPages.back());
        const auto infos = harness.PageInfos();
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back(), (std::pair<long long, long long>(c.viewPages.back(), 3)));
    }
}

TEST_F(PrintingTest, CancelledDialogPrintsNothingAndKeepsThePage)
{
    SetPrintDialogHook([](QPrintDialog&) { return int(QDialog::Rejected); });
    g_nCurPage = 1;
    harness.View().OnCommand(cmd::ID_FILE_PRINT);

    EXPECT_FALSE(QFile::exists(pdfPath));
    EXPECT_EQ(g_nCurPage, 1);
    EXPECT_TRUE(harness.PageInfos().empty());
}

TEST_F(PrintingTest, PrinterThatCannotStartIsReported)
{
    AppPrinter().setOutputFileName(folder.path() + QStringLiteral("/missing/job.pdf"));
    AcceptPrintDialog();
    g_nCurPage = 1;
    harness.View().OnCommand(cmd::ID_FILE_PRINT);

    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(g_nCurPage, 1);
    EXPECT_TRUE(harness.PageInfos().empty());
}

TEST_F(PrintingTest, DirectPrintAfterARangedJobPrintsEveryPageWithoutTheDialog)
{
    AcceptPrintDialog(2, 2);
    harness.View().OnCommand(cmd::ID_FILE_PRINT);
    ASSERT_EQ(RenderPdfPages(pdfPath, kPngDpi).size(), 1u);

    bool dialogShown = false;
    SetPrintDialogHook([&dialogShown](QPrintDialog&) {
        dialogShown = true;
        return int(QDialog::Rejected);
    });
    AppPrinter().setPageOrientation(QPageLayout::Portrait);
    harness.View().OnCommand(ID_FILE_PRINT_DIRECT);

    EXPECT_FALSE(dialogShown);
    const std::vector<QImage> pages = RenderPdfPages(pdfPath, kPngDpi);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_GT(pages.front().width(), pages.front().height());
    EXPECT_EQ(g_nCurPage, 2);
}

TEST_F(PrintingTest, CancelInTheJobWindowStopsBeforeTheNextPage)
{
    AcceptPrintDialog();
    std::vector<int> offered;
    SetPrintProgressHook([&offered](QProgressDialog& abortDialog, int page) {
        offered.push_back(page);
        if (page == 2)
            abortDialog.cancel();
    });
    harness.View().OnCommand(cmd::ID_FILE_PRINT);
    SetPrintProgressHook({});

    EXPECT_EQ(offered, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(g_nCurPage, 0);
    const auto infos = harness.PageInfos();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), (std::pair<long long, long long>(0, 3)));
    EXPECT_TRUE(messages.empty()) << "a cancelled job is no failure";
}

// A recorder plugged in while a print dialog or the job window runs starts a capture, which closes
// the shown view: the job ends without touching it.
TEST_F(PrintingTest, ViewClosedWhileADialogRunsEndsTheJobQuietly)
{
    for (const bool inJobWindow : { false, true }) {
        SCOPED_TRACE(inJobWindow);
        TrendHarness closing(kClientWidth, kClientHeight);
        closing.Paint();
        g_nCurPage = 2;
        CTZ418TrendView* view = &closing.View();
        const auto closeView = [view] { delete view; };
        if (inJobWindow) {
            AcceptPrintDialog();
            SetPrintProgressHook([&](QProgressDialog&, int page) {
                if (page == 2)
                    closeView();
            });
        } else {
            SetPrintDialogHook([&](QPrintDialog&) {
                closeView();
                return int(QDialog::Accepted);
            });
        }
        view->OnCommand(cmd::ID_FILE_PRINT);
        SetPrintProgressHook({});
        SetPrintDialogHook({});
        // Closed in the job window after page 1 was printed; in the print dialog before any page.
        EXPECT_EQ(g_nCurPage, inJobWindow ? 0 : 2);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(PrintingTest, PreviewShowsOnePageAtATimeAndLeavesTheViewOnThePageShownLast)
{
    int previewPages = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    SetPrintPreviewHook([&](QPrintPreviewDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        if (!preview)
            return int(QDialog::Rejected);
        preview->updatePreview();
        previewPages = preview->pageCount();
        orientation = preview->orientation();
        EXPECT_EQ(preview->viewMode(), QPrintPreviewWidget::SinglePageView);
        preview->setCurrentPage(2);
        return int(QDialog::Rejected);
    });
    harness.View().OnCommand(cmd::ID_FILE_PRINT_PREVIEW);

    EXPECT_EQ(previewPages, 3);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(g_nCurPage, 1);
    EXPECT_FALSE(QFile::exists(pdfPath));
    const auto infos = harness.PageInfos();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), (std::pair<long long, long long>(1, 3)));
}

TEST_F(PrintingTest, EmptyRecordingPrintsOneEmptyPage)
{
    g_nSampleCount = 0;
    harness.Paint();
    AcceptPrintDialog();
    harness.View().OnCommand(cmd::ID_FILE_PRINT);

    EXPECT_EQ(dialogRange, (std::pair(1, 1)));
    const std::vector<QImage> pages = RenderPdfPages(pdfPath, kPngDpi);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ShownViewPage(pages.front()), -1);
    EXPECT_EQ(g_nCurPage, 0);
}

TEST(PrintingMap, OneLogicalUnitIsOneNinetySixthOfAnInch)
{
    struct Case {
        int dpi;
        QSize viewport;
        QSize pageImage;
    };
    const Case cases[] = {
        { 600, { 6250, 4375 }, { 6825, 4775 } },
        { 300, { 3125, 2187 }, { 3412, 2387 } },
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(folder.path() + QStringLiteral("/map.pdf"));
        printer.setResolution(c.dpi);
        QPainter dc(&printer);
        ASSERT_TRUE(IsPrintingDC(dc));
        SetPrintingMap(dc);
        EXPECT_EQ(dc.viewport().size(), c.viewport);
        const QRect image
            = dc.combinedTransform().mapRect(QRectF(0, 0, kPageImageWidth, kPageImageHeight)).toRect();
        EXPECT_NEAR(image.width(), c.pageImage.width(), 1);
        EXPECT_NEAR(image.height(), c.pageImage.height(), 1);
    }
}
} // namespace
