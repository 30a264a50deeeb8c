// The table page as pixels and its paging: layout, colours, row texts, page count, the paging
// commands, keys and wheel, and the messages the view posts.
#include "app/edit_ex.h"
#include "app/message_box.h"
#include "app/resource_library.h"
#include "app/roll_step.h"
#include "test_table_harness.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QColor kBlack(0, 0, 0);

// At 800 x 600 the table area runs from y 179 to the bottom: 19 bands, 17 rows per group, 34 per
// page; groups 390 pixels wide, columns 78.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTableTop = 179;
constexpr int kColumn = 78;
constexpr int kHalf = 390;
constexpr int kRowsPerPage = 34;
constexpr unsigned kCentred = kTextSingleLine | kTextVCenter | kTextCenter;
constexpr unsigned kCellText = kTextSingleLine | kTextVCenter;

// The cell of band j, column c of group g.
TrendRect Cell(int group, int band, int column)
{
    const int left = 10 + group * kHalf + column * kColumn;
    const int top = kTableTop + 22 * band;
    return TrendRect { left, top, left + kColumn, top + 22 };
}

TrendRect Inside(const TrendRect& cell)
{
    return TrendRect { cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1 };
}

void ExpectCellText(
    const QImage& page, const PageFont& font, const QString& text, int group, int band, int column)
{
    const TrendRect cell = Cell(group, band, column);
    EXPECT_EQ(PixelsOf(page, Inside(cell)),
        ExpectedTextPixels(font, text, cell, kCentred, kTablePageColor, Inside(cell)))
        << "text \"" << text.toStdString() << "\" of group " << group << " band " << band << " column "
        << column;
}

void ExpectEmptyCell(const QImage& page, int group, int band, int column)
{
    EXPECT_TRUE(AllPixelsOf(page, Inside(Cell(group, band, column)).ToQRect(), kTablePageColor))
        << "group " << group << " band " << band << " column " << column;
}

class TableView : public testing::Test {
protected:
    void TearDown() override
    {
        g_nSampleCount = 0;
        g_CurPatient = PatientRecord {};
    }
};
} // namespace

TEST_F(TableView, LayoutColoursAndRulesAtEightHundredBySixHundred)
{
    LoadConstantRecording(40, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    const QImage page = harness.Paint();
    const CTZ418TableView& view = harness.View();

    EXPECT_EQ(view.m_rcTitle, (TrendRect { 20, 0, 790, 40 }));
    EXPECT_EQ(view.m_rcPatient, (TrendRect { 10, 41, 790, 134 }));
    EXPECT_EQ(view.m_rcDates, (TrendRect { 10, 139, 790, 179 }));
    EXPECT_EQ(view.m_rcTable, (TrendRect { 10, kTableTop, 790, kHeight }));

    struct Spot {
        int x;
        int y;
        QColor color;
        const char* what;
    };
    const Spot spots[] = {
        { 3, 3, kTablePageColor, "page colour" },
        { 10, 35, kBlack, "title rule starts" },
        { 789, 35, kBlack, "title rule ends" },
        { 790, 35, kTablePageColor, "title rule leaves its end out" },
        { 10, 139, kBlack, "patient rule" },
        { 50, kTableTop + 11, kTablePageColor, "band 0 is empty" },
        { 10, kTableTop + 22, kTableGridColor, "outline of the first cell, top left" },
        { 87, kTableTop + 43, kTableGridColor, "outline of the first cell, bottom right" },
        { 88, kTableTop + 30, kTableGridColor, "outline of the second cell, left" },
        { 400, kTableTop + 30, kTableGridColor, "closing line of the left group" },
        { 10, kTableTop + 22 * 19, kTableGridColor, "bottom line of the last band" },
        { 399, kTableTop + 22 * 19, kTableGridColor, "bottom line up to the group's end" },
        { 790, kTableTop + 30, kTableGridColor, "closing line of the right group" },
        { 791, kTableTop + 30, kTablePageColor, "right of the table" },
    };
    for (const Spot& spot : spots)
        EXPECT_EQ(page.pixelColor(spot.x, spot.y), spot.color) << spot.what;
    EXPECT_EQ(harness.PageInfos().back(), (std::pair<long long, long long>(0, 2)));
}

TEST_F(TableView, HeaderTextsStandAtTheirPlaces)
{
    LoadConstantRecording(40, 97, 72);
    SetFieldText(g_CurPatient.name, QStringLiteral("Ann Lee"));
    SetFieldText(g_CurPatient.comments, QStringLiteral("slept well"));
    g_CurPatient.id = 3;
    // At the width the page is laid out for, the date values end before the next label.
    constexpr int kWideWidth = 1024;
    TableHarness harness(kWideWidth, kHeight, 2);
    const QImage page = harness.Paint();
    const CTZ418TableView& view = harness.View();
    const int h = view.m_fontText.CellHeight();
    const int right = kWideWidth - 10;
    const int endTimeLeft = 10 + kWideWidth * 73 / 100 + 108;
    const int startTimeLabel = 10 + kWideWidth * 24 / 100;
    const int genderLabel = 10 + kWideWidth * 36 / 100;

    struct Text {
        QString text;
        const PageFont& font;
        TrendRect cell;
        unsigned format;
    };
    const Text texts[] = {
        { LoadStringRes(176), view.m_fontLabel, { 20, 42, right, 42 + 18 }, kTextPlain },
        { QStringLiteral("Ann Lee"), view.m_fontText, { 80, 41 + h + 2, genderLabel, 41 + 2 * h + 2 },
            kCellText },
        { QStringLiteral("3"), view.m_fontText, { 80, 41 + 2 * h + 2, 200, 41 + 3 * h + 2 }, kCellText },
        { QStringLiteral("2011/12/12"), view.m_fontText, { 140, 144, startTimeLabel, 144 + h }, kCellText },
        { QStringLiteral("23:00:39"), view.m_fontText, { endTimeLeft, 144, right, 144 + h }, kCellText },
        { QStringLiteral("slept well"), view.m_fontText, { 140, 145 + h, right, 145 + 2 * h }, kCellText },
    };
    for (const Text& text : texts)
        EXPECT_EQ(PixelsOf(page, text.cell),
            ExpectedTextPixels(text.font, text.text, text.cell, text.format, kTablePageColor, text.cell))
            << text.text.toStdString();
}

TEST_F(TableView, RowsRunFromTheLeftGroupToTheRightAndOnToTheNextPage)
{
    LoadConstantRecording(40, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    const CTZ418TableView& view = harness.View();
    const QImage first = harness.Paint();

    ExpectCellText(first, view.m_fontRow, "1", 0, 2, 0);
    ExpectCellText(first, view.m_fontRow, "2011/12/12", 0, 2, 1);
    ExpectCellText(first, view.m_fontRow, "23:00:00", 0, 2, 2);
    ExpectCellText(first, view.m_fontRow, "97", 0, 2, 3);
    ExpectCellText(first, view.m_fontRow, "72", 0, 2, 4);
    ExpectCellText(first, view.m_fontRow, "17", 0, 18, 0);
    ExpectCellText(first, view.m_fontRow, "18", 1, 2, 0);
    ExpectCellText(first, view.m_fontRow, "23:00:17", 1, 2, 2);
    ExpectCellText(first, view.m_fontRow, "34", 1, 18, 0);
    ExpectCellText(first, view.m_fontLabel, LoadStringRes(153), 0, 1, 0);
    ExpectCellText(first, view.m_fontLabel, "PR", 1, 1, 4);

    // The last page: rows 35 to 40 in the left group, the rest of the grid empty.
    harness.View().OnPageDown();
    const QImage last = harness.Paint();
    EXPECT_EQ(g_nCurPage, 1);
    ExpectCellText(last, view.m_fontRow, "35", 0, 2, 0);
    ExpectCellText(last, view.m_fontRow, "40", 0, 7, 0);
    ExpectCellText(last, view.m_fontRow, "23:00:39", 0, 7, 2);
    for (int column = 0; column < 5; ++column) {
        ExpectEmptyCell(last, 0, 8, column);
        ExpectEmptyCell(last, 1, 2, column);
    }
}

TEST_F(TableView, PageCountFollowsTheRowsPerPage)
{
    struct Case {
        int samples;
        long long pages;
    };
    const Case cases[] = {
        { 1, 1 },
        { kRowsPerPage, 1 },
        { 10 * kRowsPerPage, 10 },
        { 10 * kRowsPerPage + 1, 11 },
    };
    for (const Case& c : cases) {
        LoadConstantRecording(c.samples, 97, 72);
        TableHarness harness(kWidth, kHeight, 2);
        harness.Paint();
        EXPECT_EQ(harness.View().m_nPageCount, c.pages) << c.samples << " samples";
        EXPECT_EQ(harness.PageInfos().back(), (std::pair<long long, long long>(0, c.pages)));
    }

    // One sample past a whole number of pages: a last page with a single row in the left group.
    LoadConstantRecording(10 * kRowsPerPage + 1, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    g_nCurPage = 10;
    const QImage page = harness.Paint();
    ExpectCellText(page, harness.View().m_fontRow, "341", 0, 2, 0);
    ExpectEmptyCell(page, 0, 3, 0);
}

TEST_F(TableView, ResizingChangesThePageCountAtTheNextPaint)
{
    LoadConstantRecording(100, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    EXPECT_EQ(harness.View().m_nPageCount, 3); // 34 rows per page
    harness.View().resize(kWidth, kTableTop + 22 * 12); // 12 bands: 20 rows per page
    harness.Paint();
    EXPECT_EQ(harness.View().m_nPageCount, 5);
}

namespace {
struct PagingCase {
    const char* name;
    int startPage;
    int rollStep;
    int command;
    int expectedPage;
};

void PrintTo(const PagingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ten pages of 34 rows.
const PagingCase kPagingCases[] = {
    { "down from the first page", 0, 1, cmd::ID_PAGE_DOWN, 1 },
    { "down on the last page stays", 9, 1, cmd::ID_PAGE_DOWN, 9 },
    { "up on the first page stays", 0, 1, cmd::ID_PAGE_UP, 0 },
    { "up from the last page", 9, 1, cmd::ID_PAGE_UP, 8 },
    { "step 3 down from 0", 0, 3, cmd::ID_PAGE_DOWN, 3 },
    { "step 3 down from 8 stops at the last", 8, 3, cmd::ID_PAGE_DOWN, 9 },
    { "step 3 up from 2 stops at the first", 2, 3, cmd::ID_PAGE_UP, 0 },
    { "step 3 up from 3 reaches the first", 3, 3, cmd::ID_PAGE_UP, 0 },
    { "step 10 down from 0", 0, 10, cmd::ID_PAGE_DOWN, 9 },
};

class TablePaging : public TableView, public testing::WithParamInterface<PagingCase> { };
} // namespace

TEST_P(TablePaging, MovesByTheRollStepWithinThePages)
{
    const PagingCase& c = GetParam();
    LoadConstantRecording(10 * kRowsPerPage, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    harness.PageInfos();
    g_nCurPage = c.startPage;
    harness.View().m_nRollStep = c.rollStep;

    harness.View().OnCommand(c.command);
    EXPECT_EQ(g_nCurPage, c.expectedPage);
    const auto infos = harness.PageInfos();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front(), (std::pair<long long, long long>(c.expectedPage, 10)));
}

INSTANTIATE_TEST_SUITE_P(Table, TablePaging, testing::ValuesIn(kPagingCases));

TEST_F(TableView, KeysAndWheelPage)
{
    LoadConstantRecording(10 * kRowsPerPage, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    struct Step {
        const char* what;
        std::function<void()> input;
        int expectedPage;
    };
    const Step steps[] = {
        { "Page Down key", [&] { harness.PressKey(Qt::Key_PageDown); }, 1 },
        { "wheel towards the user", [&] { harness.TurnWheel(-120); }, 2 },
        { "a large turn is one notch", [&] { harness.TurnWheel(-720); }, 3 },
        { "Page Up key", [&] { harness.PressKey(Qt::Key_PageUp); }, 2 },
        { "wheel away from the user", [&] { harness.TurnWheel(120); }, 1 },
        { "another key", [&] { harness.PressKey(Qt::Key_Down); }, 1 },
    };
    for (const Step& step : steps) {
        step.input();
        EXPECT_EQ(g_nCurPage, step.expectedPage) << step.what;
    }
}

TEST_F(TableView, PagingInTheAnalysisPageChangesNothingAndPostsNothing)
{
    LoadConstantRecording(10 * kRowsPerPage, 97, 72);
    TableHarness harness(kWidth, kHeight, 3);
    harness.Paint();
    harness.PageInfos();
    g_nCurPage = 0;
    harness.PressKey(Qt::Key_PageDown);
    harness.TurnWheel(-120);
    harness.View().OnCommand(cmd::ID_PAGE_DOWN);
    harness.View().OnCommand(cmd::ID_PAGE_UP);
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_TRUE(harness.PageInfos().empty());
}

TEST_F(TableView, WithoutSamplesTheHeaderAndEmptyGridShowAndPagingStaysOnTheFirstPage)
{
    g_nSampleCount = 0;
    TableHarness harness(kWidth, kHeight, 2);
    const QImage page = harness.Paint();
    EXPECT_EQ(page.pixelColor(10, 35), kBlack);
    EXPECT_EQ(page.pixelColor(10, kTableTop + 22), kTableGridColor);
    ExpectEmptyCell(page, 0, 2, 0);
    EXPECT_EQ(harness.View().m_nPageCount, 0);
    EXPECT_EQ(harness.PageInfos().back(), (std::pair<long long, long long>(0, 0)));

    harness.View().OnPageDown();
    EXPECT_EQ(g_nCurPage, 0);
    EXPECT_EQ(harness.PageInfos().front(), (std::pair<long long, long long>(0, 0)));
}

TEST_F(TableView, AWindowTooLowForARowPostsNothingAndKeepsThePageCount)
{
    LoadConstantRecording(100, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    EXPECT_EQ(harness.View().m_nPageCount, 3);
    harness.PageInfos();

    harness.View().resize(kWidth, kTableTop + 22 * 3 - 1); // two bands
    harness.Paint();
    EXPECT_EQ(harness.View().m_nPageCount, 3);
    EXPECT_TRUE(harness.PageInfos().empty());
}

TEST_F(TableView, InitialUpdateReportsThePageBeforeTheFirstPaint)
{
    LoadConstantRecording(100, 97, 72);
    TableHarness harness(kWidth, kHeight, 0);
    EXPECT_EQ(g_hViewWnd.data(), &harness.View());
    // Mode 0 draws nothing, so only the initial update's report arrives.
    harness.Paint();
    EXPECT_EQ(harness.PageInfos(), (std::vector<std::pair<long long, long long>> { { 0, 0 } }));
}

TEST_F(TableView, RefreshRequestRepaintsTheWholeView)
{
    LoadConstantRecording(100, 97, 72);
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    harness.PageInfos();
    PostWindowMessage(&harness.View(), UM_REFRESH_VIEW);
    const auto infos = harness.PageInfos();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), (std::pair<long long, long long>(0, 3)));
}

namespace {
// Types a step into the roll-step dialog once it is open and presses OK.
void AnswerRollStep(const QString& typed)
{
    QTimer::singleShot(0, [typed] {
        auto* dialog = qobject_cast<CSetRollStep*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->m_editStep->setFocus();
        dialog->m_editStep->selectAll();
        QTest::keyClicks(dialog->m_editStep, typed);
        QTest::keyClick(dialog->m_editStep, Qt::Key_Return);
    });
}
} // namespace

TEST_F(TableView, RollStepCommandSetsTheStepWithinThePageCount)
{
    QStringList messages;
    SetMessageBoxHook([&](const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        return QMessageBox::Ok;
    });
    LoadConstantRecording(10 * kRowsPerPage, 97, 72);
    {
        TableHarness harness(kWidth, kHeight, 2);
        harness.Paint();
        AnswerRollStep("3");
        harness.View().OnCommand(cmd::ID_ROLL_STEP);
        EXPECT_EQ(harness.View().m_nRollStep, 3);
        harness.PressKey(Qt::Key_PageDown);
        EXPECT_EQ(g_nCurPage, 3);
        EXPECT_TRUE(messages.isEmpty());
    }
    {
        // The analysis page never counts its pages: every step is refused.
        TableHarness harness(kWidth, kHeight, 3);
        harness.Paint();
        AnswerRollStep("1");
        harness.View().OnCommand(cmd::ID_ROLL_STEP);
        EXPECT_EQ(harness.View().m_nRollStep, 1);
        EXPECT_EQ(messages, QStringList { "Please input a num which is between 1 and 0" });
    }
    SetMessageBoxHook({});
}

TEST_F(TableView, TheLastPageOfAFullStoreEndsWithItsLastSample)
{
    LoadRecording(kMaxSamples, [](int i) { return std::pair(i == kMaxSamples - 1 ? 88 : 97, 72); });
    TableHarness harness(kWidth, kHeight, 2);
    harness.Paint();
    const int pages = (kMaxSamples + kRowsPerPage - 1) / kRowsPerPage;
    EXPECT_EQ(harness.View().m_nPageCount, pages);
    harness.View().m_nRollStep = pages;
    harness.View().OnPageDown();
    EXPECT_EQ(g_nCurPage, pages - 1);

    const QImage page = harness.Paint();
    const CTZ418TableView& view = harness.View();
    // 518,400 = 15,247 x 34 + 2: the last page holds two rows.
    ExpectCellText(page, view.m_fontRow, "518399", 0, 2, 0);
    ExpectCellText(page, view.m_fontRow, "518400", 0, 3, 0);
    ExpectCellText(page, view.m_fontRow, "88", 0, 3, 3);
    ExpectEmptyCell(page, 0, 4, 0);
}
