// The unit system of heights and weights: 0 imperial (in, lb), any other value metric (cm, kg).
// A record keeps its values in the system noted in its unitSystem; the texts show them in the
// system of the "UnitSetup" setting, converting only between an imperial and a metric side.
#pragma once

#include <QString>

inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kGramsPerPoundNumerator = 454.0; // kg = lb x 454 / 1000
inline constexpr double kGramsPerKilogram = 1000.0;

inline bool IsMetricUnitSystem(int unitSystem)
{
    return unitSystem != 0;
}

// The "UnitSetup" setting (default 0): the system shown and entered.
int ShownUnitSystem();

// Height and weight in the shown system: unchanged when both sides are the same system; a
// converted height is rounded to single precision, a converted weight kept in double precision.
double ShownHeight(float height, int recordSystem, int shownSystem);
double ShownWeight(float weight, int recordSystem, int shownSystem);

// "%.0f cm" / "%.0f in" and "%.0f kg" / "%.0f lb" of the shown values.
QString HeightText(float height, int recordSystem, int shownSystem);
QString WeightText(float weight, int recordSystem, int shownSystem);

// The unit labels alone: "cm" or "in", "kg" or "lb".
QString HeightUnitText(int shownSystem);
QString WeightUnitText(int shownSystem);

// The integer value of the "%.0f" text of a shown value (halves away from zero; clamped to int).
int WholeShownValue(double value);
