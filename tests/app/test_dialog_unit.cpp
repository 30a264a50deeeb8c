// The unit dialog and the Unit Setup command: the setting "UnitSetup" is shown, OK writes the
// checked system, Cancel writes nothing, and the view is redrawn only when the setting changed.
#include "app/records.h"
#include "app/settings_store.h"
#include "app/unit_dialog.h"
#include "app/view.h"
#include "platform/registry.h"
#include "test_dialog_driver.h"

#include <QRadioButton>

namespace {

const QString kUnitSetup = QStringLiteral("UnitSetup");

struct UnitFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
        g_hViewWnd = &view;
    }
    void TearDown() override { g_hViewWnd = nullptr; }

    // Puts the setting in place and lets the command see it, so that the next run starts from it.
    void StartFrom(std::uint32_t value)
    {
        ASSERT_EQ(WriteSetting(kUnitSetup, QString::number(static_cast<std::int32_t>(value))), 1);
        WhenOpen<CDlgUnitSetup>([](CDlgUnitSetup& dialog) { ClickButton(&dialog, IDCANCEL); });
        RunUnitSetup();
        view.Settle();
    }

    PaintCounter view;
};

QRadioButton* Radio(QWidget* dialog, int id)
{
    return GetDlgItemAs<QRadioButton>(dialog, id);
}

struct UnitCase {
    const char* name;
    std::uint32_t stored;
    int clicked; // radio button id to click, 0 for none
    int closeWith; // IDOK or IDCANCEL
    bool imperialShown;
    bool metricShown;
    std::uint32_t expected; // the setting afterwards
    bool redrawn;
};

void PrintTo(const UnitCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnitSetupRun : public UnitFixture, public testing::WithParamInterface<UnitCase> { };

TEST_P(UnitSetupRun, ShowsWritesAndRedrawsOnChangeOnly)
{
    const UnitCase& c = GetParam();
    StartFrom(c.stored);
    bool imperial = false;
    bool metric = false;
    WhenOpen<CDlgUnitSetup>([&](CDlgUnitSetup& dialog) {
        ASSERT_NE(Radio(&dialog, IDC_UNIT_IMPERIAL), nullptr);
        ASSERT_NE(Radio(&dialog, IDC_UNIT_METRIC), nullptr);
        imperial = Radio(&dialog, IDC_UNIT_IMPERIAL)->isChecked();
        metric = Radio(&dialog, IDC_UNIT_METRIC)->isChecked();
        if (c.clicked)
            QTest::mouseClick(Radio(&dialog, c.clicked), Qt::LeftButton);
        ClickButton(&dialog, c.closeWith);
    });
    RunUnitSetup();
    EXPECT_EQ(imperial, c.imperialShown);
    EXPECT_EQ(metric, c.metricShown);
    EXPECT_EQ(ReadSettingDword(kUnitSetup, 77), c.expected);
    if (c.redrawn)
        EXPECT_TRUE(view.Repainted());
    else
        EXPECT_FALSE(view.Repainted(300));
}

INSTANTIATE_TEST_SUITE_P(CDlgUnitSetup, UnitSetupRun,
    testing::Values(UnitCase { "ImperialToMetric", 0, IDC_UNIT_METRIC, IDOK, true, false, 1, true },
        UnitCase { "MetricToImperial", 1, IDC_UNIT_IMPERIAL, IDOK, false, true, 0, true },
        UnitCase { "SameSystemAgain", 1, IDC_UNIT_METRIC, IDOK, false, true, 1, false },
        UnitCase { "UnchangedOk", 0, 0, IDOK, true, false, 0, false },
        UnitCase { "CancelWritesNothing", 0, IDC_UNIT_METRIC, IDCANCEL, true, false, 0, false },
        UnitCase { "OtherValueChecksNone", 2, IDC_UNIT_IMPERIAL, IDOK, false, false, 0, true },
        // Neither button checked: OK writes the index of no button.
        UnitCase { "NoneCheckedWritesMinusOne", 2, 0, IDOK, false, false, 0xFFFFFFFFu, true }),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

TEST_F(UnitFixture, AChangeMadeElsewhereIsNoticedAtTheNextCommand)
{
    StartFrom(0);
    ASSERT_EQ(WriteSetting(kUnitSetup, QStringLiteral("1")), 1);
    WhenOpen<CDlgUnitSetup>([](CDlgUnitSetup& dialog) { ClickButton(&dialog, IDCANCEL); });
    RunUnitSetup();
    EXPECT_TRUE(view.Repainted());
}

} // namespace
