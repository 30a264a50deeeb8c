#include "../platform/support_config_dir.h"
#include "app/settings_store.h"
#include "app/units.h"
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
constexpr int kImperial = 0;
constexpr int kMetric = 1;
} // namespace

TEST(Units, HeightAndWeightTexts)
{
    struct Case {
        float value;
        int recordSystem;
        int shownSystem;
        const char* height;
        const char* weight;
    };
    const Case cases[] = {
        { 65, kImperial, kMetric, "165 cm", "30 kg" }, // 165.1 cm; 29.51 kg
        { 150, kImperial, kMetric, "381 cm", "68 kg" }, // 68.1 kg
        { 68, kMetric, kImperial, "27 in", "150 lb" }, // 149.78 lb
        { 75, kImperial, kMetric, "191 cm", "34 kg" }, // exactly 190.5 cm once in single precision
        { 750, kImperial, kMetric, "1905 cm", "341 kg" }, // exactly 340.5 kg
        { 65, kImperial, kImperial, "65 in", "65 lb" },
        { 165.5f, kMetric, kMetric, "166 cm", "166 kg" }, // same system: only the printing rounds
        { 65, 2, 1, "65 cm", "65 kg" }, // any nonzero value is metric on both sides
        { 65, 1, 2, "65 cm", "65 kg" }, { 165, -1, kImperial, "65 in", "363 lb" }, // 64.96 in; 363.44 lb
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeightText(c.value, c.recordSystem, c.shownSystem), QString(c.height)) << c.value;
        EXPECT_EQ(WeightText(c.value, c.recordSystem, c.shownSystem), QString(c.weight)) << c.value;
    }
}

TEST(Units, ConvertedValuesKeepTheirPrecision)
{
    EXPECT_EQ(ShownHeight(65, kImperial, kMetric), static_cast<double>(165.1f));
    EXPECT_EQ(ShownWeight(150, kImperial, kMetric), 150 * 454.0 / 1000);
    EXPECT_EQ(ShownWeight(68, kMetric, kImperial), 68 / 454.0 * 1000);
}

TEST(Units, LabelsAndWholeNumbers)
{
    EXPECT_EQ(HeightUnitText(kMetric), "cm");
    EXPECT_EQ(HeightUnitText(kImperial), "in");
    EXPECT_EQ(WeightUnitText(7), "kg");
    EXPECT_EQ(WeightUnitText(kImperial), "lb");
    EXPECT_EQ(WholeShownValue(ShownHeight(75, kImperial, kMetric)), 191);
    EXPECT_EQ(WholeShownValue(ShownWeight(68, kMetric, kImperial)), 150);
    EXPECT_EQ(WholeShownValue(-0.5), -1);
    EXPECT_EQ(WholeShownValue(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(WholeShownValue(3.0e38), std::numeric_limits<int>::max());
}

class UnitSetting : public FreshConfigDir { };

TEST_F(UnitSetting, ShownSystemIsTheUnitSetupSetting)
{
    EXPECT_EQ(ShownUnitSystem(), kImperial);
    ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
    ASSERT_EQ(WriteSetting("UnitSetup", "2"), 1);
    EXPECT_EQ(ShownUnitSystem(), 2);
    EXPECT_EQ(HeightText(65, kImperial, ShownUnitSystem()), "165 cm");
}
