// The trend view inside the started program: the main frame's Trend command opens it, a mode
// switch and Close take it away, every new view starts on page 0 with a roll step of 1, and the
// status bar's page pane ends with the numbers of the page drawn last.
#include "app/document.h"
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/message_box.h"
#include "app/messages.h"
#include "app/tandrel_app.h"
#include "app/test_startup_support.h"
#include "support_trend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString kPagePane = QStringLiteral("Page:          ");

// Runs the application's start-up on a program folder holding the English library; message
// boxes (the small offscreen screen's warning) are answered with OK.
class TrendFrameTest : public test_support::StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        // Three pages at the widths a maximised frame gives its view.
        LoadRecording(3 * 1680, [](int i) { return std::pair(90 + i % 7, 60 + i % 11); });
        frame->m_bNoData = 0;
    }
    void TearDown() override
    {
        frame->OnCloseData();
        Settle();
        g_nSampleCount = 0;
    }

    // Delivers posted reports and deferred deletions, and paints what waits for a paint.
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
        if (children.size() != 1)
            return nullptr;
        return qobject_cast<CTZ418TrendView*>(children.front()->widget());
    }

    // Draws the view as its window would and lets the frame take the view's report.
    void PaintAndSettle(CTZ418TrendView& view)
    {
        view.repaint();
        Settle();
    }

    QString PagePane() const { return frame->GetStatusPane(1)->text(); }

    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(TrendFrameTest, ModeSwitchesAndCloseReplaceTheViewWhichStartsAfresh)
{
    frame->OnModeTrend();
    QPointer<CTZ418TrendView> first = ShownTrendView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame->m_nDisplayMode, 1);
    EXPECT_EQ(g_hViewWnd.data(), first.data());
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(first->m_nRollStep, 1);

    PaintAndSettle(*first);
    first->m_nRollStep = 2;
    frame->OnCommand(cmd::ID_PAGE_DOWN);
    ASSERT_EQ(g_nCurPage, 2);

    frame->OnModeTable();
    Settle();
    EXPECT_TRUE(first.isNull()) << "a mode switch destroys the trend view";
    EXPECT_EQ(g_nCurPage, 0);

    frame->OnModeTrend();
    QPointer<CTZ418TrendView> second = ShownTrendView();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(second->m_nRollStep, 1) << "the roll step does not outlive its view";
    EXPECT_EQ(g_hViewWnd.data(), second.data());

    frame->OnCommand(cmd::ID_CLOSE_DATA);
    Settle();
    EXPECT_TRUE(second.isNull()) << "Close destroys the view";
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(frame->m_nDisplayMode, 0);
    EXPECT_EQ(PagePane(), kPagePane);
    EXPECT_FALSE(frame->IsCommandEnabled(cmd::ID_PAGE_DOWN)) << "no view takes the page commands";
}

// The frame's own report of a mode switch (no page numbers) comes first; the view's reports after
// its paints, its paging and the arrow keys follow, so the pane shows the page drawn last.
TEST_F(TrendFrameTest, PagePaneShowsThePageDrawnLast)
{
    frame->OnModeTrend();
    CTZ418TrendView* view = ShownTrendView();
    ASSERT_NE(view, nullptr);
    PaintAndSettle(*view);
    const int pages = view->m_nPageCount;
    ASSERT_GE(pages, 3) << "width " << view->width();
    const auto pane = [&](int page) { return kPagePane + QStringLiteral("%1/%2 ").arg(page).arg(pages); };
    EXPECT_EQ(PagePane(), pane(1));

    frame->OnCommand(cmd::ID_PAGE_DOWN);
    Settle();
    EXPECT_EQ(PagePane(), pane(2));

    QTest::keyClick(view, Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(PagePane(), pane(3));

    // The keyboard cursor crosses back to the page before.
    g_nCurPage = 1;
    PaintAndSettle(*view);
    EXPECT_EQ(PagePane(), pane(2));
    QTest::keyClick(view, Qt::Key_Left);
    Settle();
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(PagePane(), pane(1));
}

// The view opened by the Trend command takes the keyboard, so the arrow keys reach the cursor.
TEST_F(TrendFrameTest, OpenedViewHasTheKeyboardFocus)
{
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame);
    frame->OnModeTrend();
    CTZ418TrendView* view = ShownTrendView();
    ASSERT_NE(view, nullptr);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), view);
}
