// The "Set Step" dialog: the arrows keep the step between 1 and the page count, typed values go
// back to 1 when they fall below it, and the caller refuses a typed step above the page count.
#include "app/edit_ex.h"
#include "app/roll_step.h"
#include "test_dialog_driver.h"

#include <QToolButton>

namespace {

struct ArrowCase {
    unsigned int pageCount;
    unsigned int step; // the caller's step, or the step typed into the field when typed is set
    bool typed;
    bool up;
    unsigned int expected;
};

void PrintTo(const ArrowCase& c, std::ostream* out)
{
    *out << "pages " << c.pageCount << (c.typed ? ", typed " : ", step ") << c.step
         << (c.up ? ", up" : ", down");
}

class RollStepArrows : public testing::TestWithParam<ArrowCase> { };

TEST_P(RollStepArrows, KeepTheStepBetweenOneAndThePageCount)
{
    const ArrowCase& c = GetParam();
    QString shown;
    unsigned int member = 0;
    WhenOpen<CSetRollStep>([&](CSetRollStep& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Step"));
        EXPECT_EQ(GetDlgItem(&dialog, IDC_ROLL_STEP), dialog.m_editStep);
        EXPECT_EQ(GetDlgItem(&dialog, IDC_ROLL_STEP_SPIN), dialog.m_spinStep);
        if (c.typed) {
            dialog.m_editStep->setFocus();
            dialog.m_editStep->selectAll();
            QTest::keyClicks(dialog.m_editStep, QString::number(c.step));
        }
        QTest::mouseClick(
            c.up ? dialog.m_spinStep->UpArrow() : dialog.m_spinStep->DownArrow(), Qt::LeftButton);
        shown = dialog.m_editStep->text();
        member = dialog.m_nStep;
        dialog.reject();
    });
    CSetRollStep dialog;
    dialog.m_nMaxStep = c.pageCount;
    dialog.m_nStep = c.typed ? 1 : c.step;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(member, c.expected);
    EXPECT_EQ(shown, QString::number(c.expected));
}

INSTANTIATE_TEST_SUITE_P(CSetRollStep, RollStepArrows,
    testing::Values(ArrowCase { 5, 5, false, true, 5 }, ArrowCase { 5, 1, false, false, 1 },
        ArrowCase { 5, 2, false, true, 3 }, ArrowCase { 5, 4, false, false, 3 },
        ArrowCase { 0, 1, false, true, 1 }, ArrowCase { 0, 1, false, false, 1 },
        // A typed step above the page count comes back to it with either arrow.
        ArrowCase { 5, 12, true, false, 5 }, ArrowCase { 5, 12, true, true, 5 },
        ArrowCase { 5, 3, true, true, 4 }));

TEST(CSetRollStep, ArrowKeysOnTheSpinControlMoveTheStep)
{
    unsigned int afterUp = 0;
    unsigned int afterDown = 0;
    WhenOpen<CSetRollStep>([&](CSetRollStep& dialog) {
        dialog.m_spinStep->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog.m_spinStep, Qt::Key_Up);
        QTest::keyClick(dialog.m_spinStep, Qt::Key_Up);
        afterUp = dialog.m_nStep;
        QTest::keyClick(dialog.m_spinStep, Qt::Key_Down);
        afterDown = dialog.m_nStep;
        dialog.reject();
    });
    CSetRollStep dialog;
    dialog.m_nMaxStep = 9;
    dialog.m_nStep = 2;
    dialog.DoModal();
    EXPECT_EQ(afterUp, 4u);
    EXPECT_EQ(afterDown, 3u);
}

TEST(CSetRollStep, TextBelowOneComesBackAsOneAtOnce)
{
    QStringList shown;
    WhenOpen<CSetRollStep>([&](CSetRollStep& dialog) {
        dialog.m_editStep->setFocus();
        dialog.m_editStep->selectAll();
        QTest::keyClick(dialog.m_editStep, Qt::Key_Delete);
        shown << dialog.m_editStep->text();
        dialog.m_editStep->selectAll();
        QTest::keyClicks(dialog.m_editStep, QStringLiteral("0"));
        shown << dialog.m_editStep->text();
        dialog.m_editStep->selectAll();
        QTest::keyClicks(dialog.m_editStep, QStringLiteral("x-7")); // digits only
        shown << dialog.m_editStep->text();
        dialog.reject();
    });
    CSetRollStep dialog;
    dialog.m_nMaxStep = 5;
    dialog.m_nStep = 4;
    dialog.DoModal();
    EXPECT_EQ(shown, QStringList({ "1", "1", "7" }));
}

TEST(CSetRollStep, MaxStepStartsAtZeroSoAnArrowAloneGivesOne)
{
    WhenOpen<CSetRollStep>([](CSetRollStep& dialog) {
        QTest::mouseClick(dialog.m_spinStep->UpArrow(), Qt::LeftButton);
        ClickButton(&dialog, IDOK);
    });
    CSetRollStep dialog;
    dialog.m_nStep = 3;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nStep, 1u);
}

struct CallerCase {
    const char* name;
    int pageCount;
    int oldStep;
    const char* typed; // nullptr: the step is left as shown
    bool ok;
    int expected;
    const char* message; // nullptr: none
};

void PrintTo(const CallerCase& c, std::ostream* out)
{
    *out << c.name;
}

class RollStepCaller : public testing::TestWithParam<CallerCase> { };

TEST_P(RollStepCaller, TakesTheStepOrRefusesIt)
{
    const CallerCase& c = GetParam();
    MessageRecorder messages;
    QString shownAtStart;
    WhenOpen<CSetRollStep>([&](CSetRollStep& dialog) {
        shownAtStart = dialog.m_editStep->text();
        if (c.typed) {
            dialog.m_editStep->setFocus();
            dialog.m_editStep->selectAll();
            QTest::keyClicks(dialog.m_editStep, QString::fromLatin1(c.typed));
        }
        if (c.ok) // Enter in the field presses the default button
            QTest::keyClick(dialog.m_editStep, Qt::Key_Return);
        else
            ClickButton(&dialog, IDCANCEL);
    });
    EXPECT_EQ(RunRollStepDialog(c.pageCount, c.oldStep), c.expected);
    EXPECT_EQ(shownAtStart, QString::number(c.oldStep));
    if (c.message)
        EXPECT_EQ(messages.texts, QStringList { QString::fromUtf8(c.message) });
    else
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(RunRollStepDialog, RollStepCaller,
    testing::Values(CallerCase { "TypedAbovePageCount", 5, 2, "12", true, 2,
                        "Please input a num which is between 1 and 5" },
        CallerCase { "TypedWithin", 5, 2, "4", true, 4, nullptr },
        CallerCase { "TypedEqualToPageCount", 5, 2, "5", true, 5, nullptr },
        CallerCase { "Cancel", 5, 2, "4", false, 2, nullptr },
        CallerCase {
            "NoPagesRefusesEvenOne", 0, 1, nullptr, true, 1, "Please input a num which is between 1 and 0" }),
    [](const testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

} // namespace
