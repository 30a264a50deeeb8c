// The progress bar keeps its position inside its range as the system's bar does, and the
// progress pop-up of the export is a hidden frameless window around bar 1053.
#include "app/dialog_template.h"
#include "app/progress.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(CProgressCtrl, ExportSequenceEndsFullWithoutWrapping)
{
    constexpr int samples = 518400;
    CMyProgressCtrl bar;
    bar.SetRange32(0, samples);
    bar.SetStep(1);
    bar.SetPos(0);
    for (int i = 0; i < samples; ++i)
        bar.StepIt();
    EXPECT_EQ(bar.GetPos(), samples);
    EXPECT_EQ(bar.value(), samples);

    bar.StepIt(); // one step past the end starts over
    EXPECT_EQ(bar.GetPos(), 0);
}

struct PositionCase {
    int lower;
    int upper;
    int start;
    enum { SetPos, Offset, Step } how;
    int amount; // position, offset or step
    int expected;
};

class PositionArithmetic : public testing::TestWithParam<PositionCase> { };

TEST_P(PositionArithmetic, StaysInsideTheRange)
{
    const PositionCase& c = GetParam();
    CProgressCtrl bar;
    bar.SetRange32(c.lower, c.upper);
    bar.SetPos(c.start);
    switch (c.how) {
    case PositionCase::SetPos:
        bar.SetPos(c.amount);
        break;
    case PositionCase::Offset:
        bar.OffsetPos(c.amount);
        break;
    case PositionCase::Step:
        bar.SetStep(c.amount);
        bar.StepIt();
        break;
    }
    EXPECT_EQ(bar.GetPos(), c.expected);
    EXPECT_GE(bar.value(), bar.minimum());
    EXPECT_LE(bar.value(), bar.maximum());
}

INSTANTIATE_TEST_SUITE_P(CProgressCtrl, PositionArithmetic,
    testing::Values(
        // More frames reported than announced fill the bar and no more.
        PositionCase { 0, 40, 0, PositionCase::SetPos, 41, 40 },
        PositionCase { 0, 40, 10, PositionCase::SetPos, -1, 0 },
        PositionCase { 0, 40, 10, PositionCase::SetPos, 40, 40 },
        PositionCase { 0, 40, 35, PositionCase::Offset, 10, 40 },
        PositionCase { 0, 40, 5, PositionCase::Offset, -10, 0 },
        PositionCase { 0, 40, 2147483647, PositionCase::Offset, 2147483647, 40 },
        PositionCase { 0, 40, 35, PositionCase::Step, 5, 40 },
        PositionCase { 0, 40, 36, PositionCase::Step, 5, 0 },
        PositionCase { 0, 40, 3, PositionCase::Step, -5, 40 },
        PositionCase { 0, 2147483647, 2147483647, PositionCase::Step, 2147483647, 0 },
        // No frames announced: an empty bar that takes no position.
        PositionCase { 0, 0, 0, PositionCase::SetPos, 7, 0 }));

TEST(CProgressCtrl, DefaultsAndANarrowerRangeClampThePosition)
{
    CProgressCtrl bar;
    int lower = -1;
    int upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(bar.GetStep(), 10);
    EXPECT_EQ(bar.StepIt(), 0); // returns the position before the step
    EXPECT_EQ(bar.GetPos(), 10);

    bar.SetPos(90);
    bar.SetRange32(0, 40);
    EXPECT_EQ(bar.GetPos(), 40);
    EXPECT_FALSE(bar.isTextVisible());
}

TEST(CProgressCtrl, AnEmptyRangeIsNoBusyIndicator)
{
    CMyProgressCtrl bar;
    bar.SetRange32(0, 0);
    EXPECT_LT(bar.minimum(), bar.maximum());
    EXPECT_EQ(bar.value(), bar.minimum());
}

TEST(CProgress, IsAHiddenFramelessPopupAroundItsBar)
{
    CProgress dialog;
    ASSERT_TRUE(dialog.IsCreated());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(dialog.m_progress, nullptr);
    EXPECT_EQ(GetDlgItem(&dialog, IDC_PROGRESS), dialog.m_progress);

    dialog.CenterWindow();
    dialog.m_progress->SetRange32(0, 3);
    dialog.m_progress->SetStep(1);
    dialog.m_progress->SetPos(0);
    dialog.show();
    dialog.m_progress->StepIt();
    EXPECT_TRUE(dialog.m_progress->isVisible());
    EXPECT_EQ(dialog.m_progress->value(), 1);
    for (const int id : { IDOK, IDCANCEL }) {
        QWidget* button = GetDlgItem(&dialog, id);
        EXPECT_TRUE(button == nullptr || !button->isVisible()) << id;
    }
}

} // namespace
