// Samples per page, page counts, paging by commands, keys and the wheel, the page reports to the
// main window and the roll step.
#include "app/messages.h"
#include "support_trend.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
using PageInfo = std::pair<long long, long long>;

// The view reports after the action and again after the paint it requested: every report since
// the last check carries the same page and count.
void ExpectReports(TrendHarness& harness, PageInfo expected, const char* after)
{
    // PageInfos hands over the reports and empties its list, so each check sees only what came
    // after the one before. Otherwise the { 0, 3 } of the first paint would still be there to fail
    // the { 1, 3 } check after a page down.
    const std::vector<PageInfo> reports = harness.PageInfos();
    // An empty list would pass the loop below without comparing anything. The ASSERT leaves only
    // this helper; the calling test runs on.
    ASSERT_FALSE(reports.empty()) << after;
    for (const PageInfo& report : reports)
        EXPECT_EQ(report, expected) << after;
}
} // namespace

// The page count is the sample count divided by the page size, rounded up: 1800 samples at 900 a
// page make 2 pages, 1801 make 3 with a last page of one sample, and none make 0. The page sizes
// in the table are whole multiples of 60.
TEST(TrendPaging, SamplesPerPageAndPageCountFollowTheWidth)
{
    struct Case {
        int width;
        int sampleCount;
        int samplesPerPage;
        int pageCount;
    };
    const Case cases[] = {
        { 1024, 1800, 900, 2 },
        { 1024, 1801, 900, 3 },
        { 1024, 0, 900, 0 },
        { 1000, 840, 840, 1 },
        { 1000, 841, 840, 2 },
        { 68, 120, 60, 2 },
        // Narrower than 68 pixels: one minute per page all the same.
        { 67, 121, 60, 3 },
        { 20, 60, 60, 1 },
    };
    for (const Case& c : cases) {
        // The recording is in place before the view exists, because the view already counts pages
        // in its initial update, before any paint.
        LoadConstantRecording(c.sampleCount, 95, 70);
        TrendHarness harness(c.width, 700);
        harness.Paint();
        EXPECT_EQ(harness.View().m_nSamplesPerPage, c.samplesPerPage) << "width " << c.width;
        EXPECT_EQ(harness.View().m_nPageCount, c.pageCount)
            << c.sampleCount << " samples at width " << c.width;
    }
}

TEST(TrendPaging, InitialUpdateAndPaintsReportThePage)
{
    LoadConstantRecording(1801, 95, 70);
    TrendHarness harness(1024, 700);
    // Checked before the first Paint call, so these reports can only come from creating the view.
    // 1801 samples at 900 a page give 3 pages, and pages are numbered from 0.
    ExpectReports(harness, { 0, 3 }, "initial update");
    EXPECT_EQ(g_hViewWnd.data(), &harness.View());

    harness.Paint();
    ExpectReports(harness, { 0, 3 }, "paint");
    harness.View().OnCommand(cmd::ID_PAGE_DOWN);
    ExpectReports(harness, { 1, 3 }, "page down");
    harness.View().OnCommand(cmd::ID_PAGE_UP);
    ExpectReports(harness, { 0, 3 }, "page up");
}

// A step moves by m_nRollStep pages and stops at the ends, 0 and 6 here: from page 3 with step 5,
// down would reach 8 and stops at 6, up would reach -2 and stops at 0.
TEST(TrendPaging, PagingStepsAndStops)
{
    enum Action {
        CommandDown,
        CommandUp,
        KeyDown,
        KeyUp,
        WheelTowardUser,
        WheelAway,
        WheelBigTowardUser,
        WheelSideways,
        WheelNoTurn
    };
    struct Case {
        int fromPage;
        int rollStep;
        Action action;
        int toPage;
    };
    // Seven pages of 840 samples.
    const Case cases[] = {
        { 3, 1, CommandDown, 4 },
        { 3, 1, CommandUp, 2 },
        { 6, 1, CommandDown, 6 },
        { 0, 1, CommandUp, 0 },
        { 3, 5, CommandDown, 6 },
        { 3, 5, CommandUp, 0 },
        { 2, 2, KeyDown, 4 },
        { 2, 2, KeyUp, 0 },
        { 2, 1, WheelTowardUser, 3 },
        { 2, 1, WheelAway, 1 },
        { 2, 1, WheelBigTowardUser, 3 },
        // A sideways turn is not the paging wheel, and a touchpad gesture's end turns nothing.
        { 2, 1, WheelSideways, 2 },
        { 2, 1, WheelNoTurn, 2 },
    };
    for (const Case& c : cases) {
        // Each case gets a fresh recording and view, so no roll step or page carries over from the
        // case before.
        LoadConstantRecording(7 * 840, 95, 70);
        TrendHarness harness(1000, 700);
        harness.Paint();
        ASSERT_EQ(harness.View().m_nPageCount, 7);
        // The start page is written straight into the global that the view pages with, so a case
        // does not depend on other paging steps having worked.
        g_nCurPage = c.fromPage;
        harness.View().m_nRollStep = c.rollStep;
        switch (c.action) {
        case CommandDown:
            harness.View().OnCommand(cmd::ID_PAGE_DOWN);
            break;
        case CommandUp:
            harness.View().OnCommand(cmd::ID_PAGE_UP);
            break;
        case KeyDown:
            harness.PressKey(Qt::Key_PageDown);
            break;
        case KeyUp:
            harness.PressKey(Qt::Key_PageUp);
            break;
        case WheelTowardUser:
            harness.TurnWheel(-120);
            break;
        case WheelAway:
            harness.TurnWheel(120);
            break;
        case WheelBigTowardUser:
            // Six notches of 120 in one event still turn a single page, from 2 to 3: the direction
            // of the turn counts and its size does not.
            harness.TurnWheel(-720);
            break;
        case WheelSideways:
            harness.TurnWheel(0, -120);
            break;
        case WheelNoTurn:
            harness.TurnWheel(0, 0);
            break;
        }
        // The action is printed as its enum number, counted from 0, so 4 in a failure message
        // means WheelTowardUser.
        EXPECT_EQ(g_nCurPage, c.toPage)
            << "from " << c.fromPage << " step " << c.rollStep << " action " << c.action;
    }
}

// Page Down on an empty recording raises the count from 0 to 1 while the page stays 0.
TEST(TrendPaging, EmptyRecordingHasNoPagesUntilPageDown)
{
    LoadConstantRecording(0, 0, 0);
    TrendHarness harness(1000, 700);
    harness.Paint();
    EXPECT_EQ(harness.View().m_nPageCount, 0);
    // Throws away the reports made so far, so that the first one read below is that of the page
    // step.
    harness.PageInfos();

    harness.View().OnPageDown();
    EXPECT_EQ(harness.View().m_nPageCount, 1);
    EXPECT_EQ(g_nCurPage, 0);
    // The report of the step itself; the paint that follows counts the pages of the data again.
    const std::vector<PageInfo> reports = harness.PageInfos();
    // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (PageInfo { 0, 1 }));
}

// Page Up keeps the readout texts and hides the arrows; Page Down empties the texts as well.
TEST(TrendPaging, ReadoutSurvivesPageUpButNotPageDown)
{
    LoadConstantRecording(3 * 840, 97, 72);
    TrendHarness harness(1000, 700);
    harness.Paint();
    // The middle one of three pages leaves room to move both ways: up to page 0, then down to page
    // 1.
    g_nCurPage = 1;
    harness.Paint();
    harness.MoveMouse(500, 280);
    // Shows that the readout was filled to begin with; without that, the checks after paging would
    // say nothing about what paging does to it.
    ASSERT_EQ(harness.View().m_strSpO2, "97");

    harness.View().OnPageUp();
    EXPECT_EQ(harness.View().m_strSpO2, "97");
    EXPECT_EQ(harness.View().m_strPulse, "72");
    EXPECT_FALSE(harness.View().m_strDate.isEmpty());
    EXPECT_EQ(harness.View().m_nSpO2MarkX, kHiddenMark);
    EXPECT_EQ(harness.View().m_nPulseMarkY, kHiddenMark);

    // Page Up has hidden the arrows, so the mouse moves again to bring them back. Otherwise the
    // arrow check after Page Down would already hold before the step.
    harness.MoveMouse(500, 280);
    harness.View().OnPageDown();
    EXPECT_TRUE(harness.View().m_strDate.isEmpty());
    EXPECT_TRUE(harness.View().m_strTime.isEmpty());
    EXPECT_TRUE(harness.View().m_strSpO2.isEmpty());
    EXPECT_TRUE(harness.View().m_strPulse.isEmpty());
    EXPECT_EQ(harness.View().m_nSpO2MarkY, kHiddenMark);
}

TEST(TrendPaging, RollStepCommandHandsThePageCountAndKeepsTheResult)
{
    LoadConstantRecording(5 * 840, 95, 70);
    TrendHarness harness(1000, 700);
    harness.Paint();
    harness.View().m_nRollStep = 2;
    std::vector<std::pair<int, int>> calls;
    // The runner receives the page count and the present step, and what it returns becomes the new
    // step. It returns 4 where the old step is 2, so a result that was dropped would show.
    SetRollStepRunner([&](int pageCount, int rollStep) {
        calls.emplace_back(pageCount, rollStep);
        return 4;
    });
    ASSERT_TRUE(harness.View().HasCommand(cmd::ID_ROLL_STEP));
    harness.View().OnCommand(cmd::ID_ROLL_STEP);
    // The lambda holds a reference to the local calls, so it is replaced before the test ends.
    SetRollStepRunner({});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>> { { 5, 2 } }));
    EXPECT_EQ(harness.View().m_nRollStep, 4);

    // From page 0 the new step lands on page 4, the last of five; the old step would have landed
    // on 2.
    g_nCurPage = 0;
    harness.View().OnPageDown();
    EXPECT_EQ(g_nCurPage, 4);
}
