// The "Modify Title" dialog and the Patient Title command: a title of up to 60 characters is
// taken, a longer one is cut to 60 after text 165, OK stores it and the view is redrawn.
#include "app/edit_ex.h"
#include "app/records.h"
#include "app/title_dialog.h"
#include "app/view.h"
#include "test_dialog_driver.h"

namespace {

const QString kTooLong = QStringLiteral("Field must be 60 or less characters in length!");

struct TitleFixture : testing::Test {
    void SetUp() override
    {
        g_strReportTitle = QStringLiteral("Old title");
        g_hViewWnd = &view;
        view.Settle();
    }
    void TearDown() override { g_hViewWnd = nullptr; }

    PaintCounter view;
    MessageRecorder messages;
};

QString Title(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// 59 letters and a character outside the basic plane, whose two UTF-16 units stand at 60 and 61.
QString PairAtTheCut()
{
    return Title(59) + QString::fromUtf16(u"\U0001F600") + QStringLiteral("b");
}

struct LeaveCase {
    const char* name;
    QString typed;
    QString kept;
};

void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class TitleLeavesField : public TitleFixture, public testing::WithParamInterface<LeaveCase> { };

TEST_P(TitleLeavesField, CutsOnlyAboveSixtyAndSelectsTheRest)
{
    const LeaveCase& c = GetParam();
    QString text;
    QString selected;
    bool focusBack = false;
    QStringList messagesWhenLeft;
    WhenOpen<CModifyTitle>([&](CModifyTitle& dialog) {
        dialog.m_editTitle->setFocus();
        dialog.m_editTitle->selectAll();
        dialog.m_editTitle->insert(c.typed); // as pasted: QTest types Latin-1 only
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Tab); // the focus leaves the field
        messagesWhenLeft = messages.texts;
        text = dialog.m_editTitle->text();
        selected = dialog.m_editTitle->selectedText();
        focusBack = dialog.m_editTitle->hasFocus();
        ClickButton(&dialog, IDOK);
    });
    RunModifyTitle();

    EXPECT_EQ(text, c.kept);
    EXPECT_EQ(g_strReportTitle, c.kept);
    if (c.kept != c.typed) {
        EXPECT_EQ(messagesWhenLeft, QStringList { kTooLong });
        EXPECT_EQ(selected, c.kept);
        EXPECT_TRUE(focusBack);
    } else {
        EXPECT_TRUE(messagesWhenLeft.isEmpty());
    }
    EXPECT_EQ(messages.texts, messagesWhenLeft) << "OK gave another message";
    EXPECT_TRUE(view.Repainted());
}

INSTANTIATE_TEST_SUITE_P(CModifyTitle, TitleLeavesField,
    testing::Values(LeaveCase { "Sixty", Title(60), Title(60) },
        LeaveCase { "SixtyOne", Title(61), Title(60) }, LeaveCase { "TwoHundred", Title(200), Title(60) },
        LeaveCase { "PairAtTheCut", PairAtTheCut(), Title(59) }),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(TitleFixture, EnterInALongFieldCutsItAndKeepsTheDialogOpen)
{
    bool stillOpen = false;
    QString text;
    WhenOpen<CModifyTitle>([&](CModifyTitle& dialog) {
        dialog.m_editTitle->setFocus();
        dialog.m_editTitle->selectAll();
        QTest::keyClicks(dialog.m_editTitle, Title(61));
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Return);
        stillOpen = dialog.isVisible();
        text = dialog.m_editTitle->text();
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Return);
    });
    RunModifyTitle();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(text, Title(60));
    EXPECT_EQ(messages.texts, QStringList { kTooLong });
    EXPECT_EQ(g_strReportTitle, Title(60));
}

TEST_F(TitleFixture, AMessageBoxTakingTheFocusGivesNoSecondMessage)
{
    // A real message box takes the focus from the field while it is shown.
    SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
        messages.texts << text;
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return QMessageBox::Ok;
    });
    WhenOpen<CModifyTitle>([](CModifyTitle& dialog) {
        dialog.m_editTitle->setFocus();
        dialog.m_editTitle->selectAll();
        QTest::keyClicks(dialog.m_editTitle, Title(61));
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Return);
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Return);
    });
    RunModifyTitle();
    EXPECT_EQ(messages.texts, QStringList { kTooLong });
    EXPECT_EQ(g_strReportTitle, Title(60));
}

TEST_F(TitleFixture, ShowsTheTitleAndCancelKeepsItButRedraws)
{
    QString shown;
    QString caption;
    WhenOpen<CModifyTitle>([&](CModifyTitle& dialog) {
        shown = dialog.m_editTitle->text();
        caption = dialog.windowTitle();
        EXPECT_EQ(GetDlgItem(&dialog, IDC_TITLE), dialog.m_editTitle);
        dialog.m_editTitle->setText(QStringLiteral("Changed"));
        ClickButton(&dialog, IDCANCEL);
    });
    RunModifyTitle();
    EXPECT_EQ(shown, QStringLiteral("Old title"));
    EXPECT_EQ(caption, QStringLiteral("Modify Title"));
    EXPECT_EQ(g_strReportTitle, QStringLiteral("Old title"));
    EXPECT_TRUE(view.Repainted());
}

TEST_F(TitleFixture, OkWithAnEmptyFieldEmptiesTheTitle)
{
    WhenOpen<CModifyTitle>([](CModifyTitle& dialog) {
        dialog.m_editTitle->clear();
        ClickButton(&dialog, IDOK);
    });
    RunModifyTitle();
    EXPECT_TRUE(g_strReportTitle.isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(TitleFixture, AClosedViewIsNoObstacle)
{
    auto* closed = new QWidget;
    g_hViewWnd = closed;
    delete closed;
    WhenOpen<CModifyTitle>([](CModifyTitle& dialog) { ClickButton(&dialog, IDOK); });
    RunModifyTitle();
    EXPECT_EQ(g_strReportTitle, QStringLiteral("Old title"));
}

TEST_F(TitleFixture, EscapeWithALongFieldClosesWithoutAMessage)
{
    WhenOpen<CModifyTitle>([](CModifyTitle& dialog) {
        dialog.m_editTitle->setFocus();
        QTest::keyClicks(dialog.m_editTitle, Title(70));
        QTest::keyClick(dialog.m_editTitle, Qt::Key_Escape);
    });
    RunModifyTitle();
    QTest::qWait(50);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
    EXPECT_EQ(g_strReportTitle, QStringLiteral("Old title"));
}
} // namespace
