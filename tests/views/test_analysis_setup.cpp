// The analysis setup dialog: stored values shown at opening, the range checks while typing and
// when a field is left, the arrows' clamping, the pair checks at OK and the six writes.
#include "../app/test_dialog_driver.h"
#include "app/edit_ex.h"
#include "app/main_frame.h"
#include "test_analysis_fixture.h"
#include "views/analysis_setup.h"

#include <QToolButton>

namespace {

const QString kSpO2Range = QStringLiteral("Please input a num between 40 and 100 !");
const QString kPrRange = QStringLiteral("Please input a num between 15 and 300 !");
const QString kEventRange = QStringLiteral("Please input a num between 1 and 20 !");
const QString kSpO2Pair = QStringLiteral("Error ! The SpO2 high value must large than low value !");
const QString kPrPair = QStringLiteral("Error ! The PR high value must large than low value !");

const AnalysisSetting kSettings[] = { kSaturationsHighSetting, kSaturationsLowSetting, kPrHighSetting,
    kPrLowSetting, kDesaturationsEventSetting, kPulseEventSetting };

QStringList Texts(CAnalysisSetup& dialog)
{
    QStringList texts;
    for (CEditEx* edit : dialog.m_editSettings)
        texts << edit->text();
    return texts;
}

std::vector<int> StoredSettings()
{
    std::vector<int> values;
    for (const AnalysisSetting& setting : kSettings)
        values.push_back(static_cast<int>(ReadAnalysisSetting(setting)));
    return values;
}

// Fields report being left only while their window has the keyboard: act once it has.
std::function<void(CAnalysisSetup&)> Active(std::function<void(CAnalysisSetup&)> act)
{
    return [act = std::move(act)](CAnalysisSetup& dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        act(dialog);
    };
}

void TypeInto(CEditEx* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Values other than the defaults, so that a refused field visibly returns to what is stored.
const std::vector<int> kStored = { 97, 85, 140, 50, 3, 8 };

class AnalysisSetupTest : public AnalysisSettingsTest {
protected:
    void StoreAll(const std::vector<int>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            Store(kSettings[i], values[i]);
    }

    // Runs the dialog with act while it is open; returns its result.
    int Run(std::function<void(CAnalysisSetup&)> act)
    {
        WhenOpen<CAnalysisSetup>(Active(std::move(act)));
        CAnalysisSetup dialog;
        return dialog.DoModal();
    }

    MessageRecorder messages;
    CMainFrame frame; // Analysis Setup is the frame's command
};

TEST_F(AnalysisSetupTest, OpensWithTheStoredValuesOrTheDefaults)
{
    QStringList shown;
    const auto look = [&](CAnalysisSetup& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Analysis setup"));
        for (std::size_t i = 0; i < dialog.m_editSettings.size(); ++i)
            EXPECT_EQ(
                GetDlgItem(&dialog, IDC_SATURATIONS_HIGH + static_cast<int>(i)), dialog.m_editSettings[i]);
        shown = Texts(dialog);
        dialog.reject();
    };
    EXPECT_EQ(Run(look), IDCANCEL);
    EXPECT_EQ(shown, QStringList({ "94", "88", "150", "60", "4", "6" }));
    StoreAll(kStored);
    Run(look);
    EXPECT_EQ(shown, QStringList({ "97", "85", "140", "50", "3", "8" }));
    EXPECT_TRUE(messages.texts.isEmpty());
}

struct LeaveCase {
    int field;
    const char* typed;
    QString message; // empty: accepted
};

void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << "field " << c.field << " typed " << c.typed;
}

class LeavingAField : public AnalysisSetupTest, public testing::WithParamInterface<LeaveCase> { };

TEST_P(LeavingAField, AcceptsItsRangeAndPutsTheStoredValueBackOtherwise)
{
    const LeaveCase& c = GetParam();
    StoreAll(kStored);
    QString shown;
    unsigned int member = 0;
    Run([&](CAnalysisSetup& dialog) {
        CEditEx* edit = dialog.m_editSettings[static_cast<std::size_t>(c.field)];
        TypeInto(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
        shown = edit->text();
        member = c.field == 0 ? dialog.m_nSaturationsHigh
            : c.field == 2    ? dialog.m_nPrHigh
            : c.field == 3    ? dialog.m_nPrLow
            : c.field == 4    ? dialog.m_nDesaturationsEvent
                              : dialog.m_nPulseEvent;
        dialog.reject();
    });
    const QString expected = c.message.isEmpty()
        ? QString::fromLatin1(c.typed)
        : QString::number(kStored[static_cast<std::size_t>(c.field)]);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(QString::number(member), expected);
    EXPECT_EQ(messages.texts, c.message.isEmpty() ? QStringList() : QStringList { c.message });
    EXPECT_EQ(StoredSettings(), kStored) << "leaving a field stores nothing";
}

INSTANTIATE_TEST_SUITE_P(CAnalysisSetup, LeavingAField,
    testing::Values(LeaveCase { 0, "39", kSpO2Range }, LeaveCase { 0, "40", {} }, LeaveCase { 0, "100", {} },
        LeaveCase { 0, "101", kSpO2Range }, LeaveCase { 2, "14", kPrRange }, LeaveCase { 2, "15", {} },
        LeaveCase { 3, "300", {} }, LeaveCase { 3, "301", kPrRange }, LeaveCase { 4, "1", {} },
        LeaveCase { 4, "20", {} }, LeaveCase { 4, "21", kEventRange },
        LeaveCase { 5, "0", kEventRange }, // refused already while typing
        LeaveCase { 2, "2147483648", kPrRange })); // beyond 32 bits: refused while typing

TEST_F(AnalysisSetupTest, EmptiedFieldIsRefusedAtOnce)
{
    StoreAll(kStored);
    QString shown;
    Run([&](CAnalysisSetup& dialog) {
        CEditEx* edit = dialog.m_editSettings[1];
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_TRUE(edit->hasFocus());
        shown = edit->text();
        dialog.reject();
    });
    EXPECT_EQ(shown, QStringLiteral("85"));
    EXPECT_EQ(messages.texts, QStringList { kSpO2Range });
}

struct ArrowCase {
    int field;
    int stored;
    bool up;
    unsigned int expected;
};

void PrintTo(const ArrowCase& c, std::ostream* out)
{
    *out << "field " << c.field << " at " << c.stored << (c.up ? " up" : " down");
}

class SetupArrows : public AnalysisSetupTest, public testing::WithParamInterface<ArrowCase> { };

TEST_P(SetupArrows, StepTheFieldWithinItsRange)
{
    const ArrowCase& c = GetParam();
    Store(kSettings[c.field], c.stored);
    QString shown;
    Run([&](CAnalysisSetup& dialog) {
        CUpDownCtrl* spin = dialog.m_spinSettings[static_cast<std::size_t>(c.field)];
        EXPECT_EQ(GetDlgItem(&dialog, IDC_SATURATIONS_HIGH_SPIN + c.field), spin);
        auto* arrow = spin->findChild<QToolButton*>(QLatin1String(c.up ? "up" : "down"));
        ASSERT_NE(arrow, nullptr);
        QTest::mouseClick(arrow, Qt::LeftButton);
        shown = dialog.m_editSettings[static_cast<std::size_t>(c.field)]->text();
        dialog.reject();
    });
    EXPECT_EQ(shown, QString::number(c.expected));
    // A stored 0 lies outside every range: it is shown once at opening with the field's message.
    EXPECT_EQ(messages.texts.size(), c.stored == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CAnalysisSetup, SetupArrows,
    testing::Values(ArrowCase { 0, 100, true, 100 }, ArrowCase { 0, 40, false, 40 },
        ArrowCase { 0, 95, true, 96 }, ArrowCase { 3, 60, false, 59 }, ArrowCase { 4, 20, true, 20 },
        ArrowCase { 5, 1, false, 1 }, ArrowCase { 0, 0, false, 100 }, ArrowCase { 0, 0, true, 40 },
        ArrowCase { 4, 0, false, 20 }, ArrowCase { 4, 0, true, 1 }, ArrowCase { 2, 500, false, 300 }));

TEST_F(AnalysisSetupTest, TypedValueOutsideTheRangeIsClampedByAnArrow)
{
    QString shown;
    Run([&](CAnalysisSetup& dialog) {
        TypeInto(dialog.m_editSettings[0], QStringLiteral("250"));
        dialog.m_spinSettings[0]->ClickUp();
        shown = dialog.m_editSettings[0]->text();
        dialog.reject();
    });
    EXPECT_EQ(shown, QStringLiteral("100"));
    EXPECT_TRUE(messages.texts.isEmpty());
}

struct OkCase {
    const char* name;
    std::vector<const char*> typed; // one text per field, nullptr leaves the field
    QStringList messages;
    std::vector<int> stored;
};

void PrintTo(const OkCase& c, std::ostream* out)
{
    *out << c.name;
}

class SetupOk : public AnalysisSetupTest, public testing::WithParamInterface<OkCase> { };

TEST_P(SetupOk, StoresTheSixValuesAndCloses)
{
    const OkCase& c = GetParam();
    StoreAll(kStored);
    const int result = Run([&](CAnalysisSetup& dialog) {
        for (std::size_t field = 0; field < c.typed.size(); ++field) {
            if (c.typed[field])
                TypeInto(dialog.m_editSettings[field], QString::fromLatin1(c.typed[field]));
        }
        ClickButton(&dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(messages.texts, c.messages);
    EXPECT_EQ(StoredSettings(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(CAnalysisSetup, SetupOk,
    testing::Values(
        OkCase { "all six", { "96", "90", "120", "45", "2", "10" }, {}, { 96, 90, 120, 45, 2, 10 } },
        OkCase { "unchanged", {}, {}, kStored },
        OkCase { "equal SpO2 pair", { "90", "90", nullptr, nullptr, "5" }, { kSpO2Pair },
            { 97, 85, 140, 50, 5, 8 } },
        OkCase { "PR low above high", { nullptr, nullptr, "100", "110", nullptr, "9" }, { kPrPair },
            { 97, 85, 140, 50, 3, 9 } },
        OkCase { "both pairs", { "50", "60", "20", "20" }, { kSpO2Pair, kPrPair }, kStored }));

TEST_F(AnalysisSetupTest, EnterChecksTheFieldBeingLeftBeforeStoring)
{
    StoreAll(kStored);
    const int result = Run([&](CAnalysisSetup& dialog) {
        TypeInto(dialog.m_editSettings[1], QStringLiteral("39"));
        TypeInto(dialog.m_editSettings[0], QStringLiteral("99"));
        TypeInto(dialog.m_editSettings[4], QStringLiteral("25"));
        QTest::keyClick(dialog.m_editSettings[4], Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(messages.texts, QStringList({ kSpO2Range, kEventRange }));
    EXPECT_EQ(StoredSettings(), (std::vector<int> { 99, 85, 140, 50, 3, 8 }));
}

TEST_F(AnalysisSetupTest, CancelStoresNothing)
{
    StoreAll(kStored);
    const int result = Run([&](CAnalysisSetup& dialog) {
        TypeInto(dialog.m_editSettings[0], QStringLiteral("99"));
        dialog.m_spinSettings[5]->ClickUp();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(StoredSettings(), kStored);
}

TEST_F(AnalysisSetupTest, OkWithTheAnalysisPageShownRunsTheAnalysisAgain)
{
    LoadChannels(Repeat(92, 20), { 70 });
    struct ModeCase {
        int mode;
        bool ok;
        int thresholdAfter;
    };
    for (const ModeCase& c : { ModeCase { 1, true, 0 }, ModeCase { 2, true, 0 }, ModeCase { 3, false, 0 },
             ModeCase { 3, true, 91 } }) {
        frame.m_nSaturationsHigh = 0;
        frame.m_nDisplayMode = c.mode;
        WhenOpen<CAnalysisSetup>(Active([&](CAnalysisSetup& dialog) {
            TypeInto(dialog.m_editSettings[0], QStringLiteral("91"));
            if (c.ok)
                ClickButton(&dialog, IDOK);
            else
                dialog.reject();
        }));
        frame.OnAnalysisSetup();
        EXPECT_EQ(frame.m_nDisplayMode, c.mode);
        EXPECT_EQ(frame.m_nSaturationsHigh, c.thresholdAfter) << "mode " << c.mode;
    }
    EXPECT_EQ(g_Summary.highSpO2Count, 20) << "the new threshold counts every sample";
}

} // namespace
