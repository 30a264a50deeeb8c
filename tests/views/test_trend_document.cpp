// A trend-mode document: the first template's factory opens the trend view in a child frame, on
// page 0 with a roll step of 1, and every new document starts afresh.
#include "app/document.h"
#include "app/messages.h"
#include "support_trend.h"
#include "views/views.h"

#include <QMdiArea>
#include <gtest/gtest.h>

TEST(TrendDocument, OpensTheTrendViewOnPageZeroWithRollStepOne)
{
    LoadConstantRecording(3 * 900, 95, 70);
    TestFrame frame;
    PageInfoSpy spy(&frame);
    frame.MakeCurrent();
    QMdiArea area;
    area.resize(1040, 760);
    area.show();
    CMultiDocTemplate trendTemplate(128, CreateTrendView);
    trendTemplate.SetMdiArea(&area);

    for (int round = 0; round < 2; ++round) {
        g_nCurPage = 0;
        CTZ418Doc* document = trendTemplate.OpenDocumentFile(nullptr);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->GetViews().size(), 1u);
        auto* view = qobject_cast<CTZ418TrendView*>(document->GetViews().front());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->m_nRollStep, 1) << "document " << round;
        EXPECT_EQ(g_hViewWnd.data(), view);
        EXPECT_TRUE(view->HasCommand(cmd::ID_PAGE_DOWN));
        const std::vector<std::pair<long long, long long>> reports = spy.Take();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front().first, 0);
        EXPECT_EQ(reports.back(), (std::pair<long long, long long>(0, view->m_nPageCount)));

        view->m_nRollStep = 2;
        view->OnPageDown();
        EXPECT_EQ(g_nCurPage, 2);
        trendTemplate.CloseAllDocuments();
        spy.Take();
    }
    TestFrame::Release();
    g_nSampleCount = 0;
    g_nCurPage = 0;
}
