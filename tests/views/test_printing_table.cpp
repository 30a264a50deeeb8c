// Printing of the table view: the table pages in display mode 2, the one analysis page in mode 3,
// and in any other mode an open range that ends after its first page.
#include "app/message_box.h"
#include "support_printing.h"
#include "test_table_harness.h"
#include "views/view_printing.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// At 800 x 600 a table page holds 34 samples: 80 samples make 3 pages.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSamples = 80;

TEST(TablePrinting, EachModePrintsItsPagesAndLeavesThePagePrintedLast)
{
    struct Case {
        int mode;
        int dialogMaxPage;
        std::size_t printedPages;
        QColor pageColor;
        std::pair<long long, long long> lastPageInfo;
    };
    const Case cases[] = {
        { 2, 3, 3, kTablePageColor, { 2, 3 } }, { 3, 1, 1, kAnalysisPageColor, { 0, 1 } },
        { 0, kOpenPageRange, 1, QColor(Qt::white), { -1, -1 } }, // draws nothing, reports nothing
    };
    SetMessageBoxHook([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    QTemporaryDir folder;
    const QString pdfPath = folder.path() + QStringLiteral("/table.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LoadConstantRecording(kSamples, 97, 72);
        TableHarness harness(kWidth, kHeight, c.mode);
        harness.Paint();
        harness.PageInfos();

        QFile::remove(pdfPath);
        AppPrinter().setOutputFileName(pdfPath);
        int dialogMaxPage = 0;
        SetPrintDialogHook([&dialogMaxPage](QPrintDialog& dialog) {
            dialogMaxPage = dialog.maxPage();
            return int(QDialog::Accepted);
        });
        harness.View().OnCommand(cmd::ID_FILE_PRINT);
        SetPrintDialogHook({});
        AppPrinter().setOutputFileName(QString());

        EXPECT_EQ(dialogMaxPage, c.dialogMaxPage);
        const std::vector<QImage> pages = RenderPdfPages(pdfPath, 48);
        ASSERT_EQ(pages.size(), c.printedPages);
        for (const QImage& page : pages) {
            EXPECT_GT(page.width(), page.height());
            const QPoint margin = PagePixelOfClient(AppPrinter(), 48, kWidth, kHeight, 3, kHeight / 2);
            EXPECT_TRUE(NearColor(page.pixelColor(margin), c.pageColor, 4));
        }
        const auto infos = harness.PageInfos();
        if (c.lastPageInfo.first < 0) {
            EXPECT_TRUE(infos.empty());
        } else {
            ASSERT_FALSE(infos.empty());
            EXPECT_EQ(infos.back(), c.lastPageInfo);
            EXPECT_EQ(g_nCurPage, c.lastPageInfo.first);
        }
    }
    SetMessageBoxHook({});
}

} // namespace
