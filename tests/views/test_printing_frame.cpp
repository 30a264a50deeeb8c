// Print and PrintPreView inside the started program: greyed while no view is open, and the frame's
// Print runs the shown trend view's job, after which the page pane shows the page printed last.
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/message_box.h"
#include "app/messages.h"
#include "app/tandrel_app.h"
#include "app/test_startup_support.h"
#include "support_printing.h"
#include "support_trend.h"
#include "views/view_printing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kPagePane = QStringLiteral("Page:          ");

class PrintingFrameTest : public test_support::StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        LoadConstantRecording(5000, 95, 70);
        frame->m_bNoData = 0;
    }
    void TearDown() override
    {
        SetPrintDialogHook({});
        frame->OnCloseData();
        Settle();
        g_nSampleCount = 0;
    }

    static void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    CTZ418TrendView* ShownTrendView() const
    {
        const QList<QMdiSubWindow*> children = frame->GetMdiClient()->subWindowList();
        return children.size() == 1 ? qobject_cast<CTZ418TrendView*>(children.front()->widget()) : nullptr;
    }

    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(PrintingFrameTest, PrintCommandsAreGreyedWithoutAView)
{
    for (const int command : { cmd::ID_FILE_PRINT, cmd::ID_FILE_PRINT_PREVIEW }) {
        SCOPED_TRACE(command);
        frame->UpdateCommandStates();
        EXPECT_FALSE(frame->IsCommandEnabled(command));
        ASSERT_NE(frame->GetCommandAction(command), nullptr);
        EXPECT_FALSE(frame->GetCommandAction(command)->isEnabled());

        frame->OnModeTrend();
        ASSERT_NE(ShownTrendView(), nullptr);
        frame->UpdateCommandStates();
        EXPECT_TRUE(frame->IsCommandEnabled(command));
        EXPECT_TRUE(frame->GetCommandAction(command)->isEnabled());

        frame->OnCloseData();
        Settle();
    }
}

TEST_F(PrintingFrameTest, FramePrintRunsTheViewsJobAndThePanePointsAtThePagePrintedLast)
{
    frame->OnModeTrend();
    CTZ418TrendView* view = ShownTrendView();
    ASSERT_NE(view, nullptr);
    view->repaint();
    Settle();
    const int pages = view->m_nPageCount;
    ASSERT_GE(pages, 3);

    QTemporaryDir folder;
    const QString pdfPath = folder.path() + QStringLiteral("/frame.pdf");
    AppPrinter().setOutputFileName(pdfPath);
    SetPrintDialogHook([](QPrintDialog& dialog) {
        dialog.printer()->setPrintRange(QPrinter::PageRange);
        dialog.printer()->setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    frame->OnCommand(cmd::ID_FILE_PRINT);
    Settle();
    AppPrinter().setOutputFileName(QString());

    EXPECT_EQ(RenderPdfPages(pdfPath, 24).size(), 2u);
    EXPECT_EQ(g_nCurPage, 2);
    view->repaint();
    Settle();
    EXPECT_EQ(frame->GetStatusPane(1)->text(), kPagePane + QStringLiteral("3/%1 ").arg(pages));
}
