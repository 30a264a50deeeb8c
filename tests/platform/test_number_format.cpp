#include "platform/number_format.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using platform::FormatFixed;

TEST(NumberFormat, HalvesRoundAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { 0.5, 0, "1" },
        { 1.5, 0, "2" },
        { 2.5, 0, "3" },
        { -0.5, 0, "-1" },
        { -2.5, 0, "-3" },
        { 190.5, 0, "191" },
        { 340.5, 0, "341" },
        { 0.49999999999999994, 0, "0" }, // just below one half
        { 165.1, 0, "165" },
        { 149.77973568281939, 0, "150" },
        { 0.0, 0, "0" },
        { 0.25, 1, "0.3" },
        { -0.75, 1, "-0.8" },
        { 0.35, 1, "0.3" }, // the double lies below 0.35: no half, plain rounding
        { 0.05, 1, "0.1" }, // the double lies above 0.05
        { 2.675, 2, "2.67" }, // below 2.675
        { 0.125, 2, "0.13" },
        { 12.0, 1, "12.0" },
        { 0.04, 1, "0.0" },
        { 4503599627370497.0, 0, "4503599627370497" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

TEST(NumberFormat, RoundedValueMatchesItsText)
{
    for (double value : { 0.5, 2.5, -0.5, 0.25, 0.35, 1e300, -7.45 }) {
        for (int decimals : { 0, 1, 2 }) {
            const double rounded = platform::RoundHalfAwayFromZero(value, decimals);
            EXPECT_EQ(FormatFixed(rounded, decimals), FormatFixed(value, decimals))
                << value << " " << decimals;
        }
    }
    EXPECT_EQ(platform::RoundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(platform::RoundHalfAwayFromZero(-0.5), -1.0);
}

TEST(NumberFormat, DecimalPointIsTheCallersAndNotTheLocales)
{
    EXPECT_EQ(FormatFixed(1.25, 1, ','), "1,3");
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"), nullptr) << "the French locale is not installed";
    EXPECT_EQ(FormatFixed(1.5, 1), "1.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberFormat, ValuesWithoutDigitsDoNotBreakIt)
{
    EXPECT_EQ(FormatFixed(std::nan(""), 0), "nan");
    EXPECT_EQ(FormatFixed(-INFINITY, 1), "-inf");
    EXPECT_EQ(FormatFixed(3.4028234663852886e38, 0).size(), 39u);
    EXPECT_EQ(FormatFixed(1.0, -3), "1");
}
