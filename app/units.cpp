#include "app/units.h"

#include "app/settings_store.h"
#include "platform/number_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool SameSystem(int recordSystem, int shownSystem)
{
    return IsMetricUnitSystem(recordSystem) == IsMetricUnitSystem(shownSystem);
}

QString WithUnit(double value, const QString& unit)
{
    return platform::FormatFixedText(value, 0) + QLatin1Char(' ') + unit;
}

} // namespace

int ShownUnitSystem()
{
    return static_cast<int>(ReadSettingDword(QStringLiteral("UnitSetup"), 0));
}

double ShownHeight(float height, int recordSystem, int shownSystem)
{
    if (SameSystem(recordSystem, shownSystem))
        return height;
    if (IsMetricUnitSystem(shownSystem))
        return static_cast<float>(height * kCentimetresPerInch);
    return static_cast<float>(height / kCentimetresPerInch);
}

double ShownWeight(float weight, int recordSystem, int shownSystem)
{
    if (SameSystem(recordSystem, shownSystem))
        return weight;
    if (IsMetricUnitSystem(shownSystem))
        return weight * kGramsPerPoundNumerator / kGramsPerKilogram;
    return weight / kGramsPerPoundNumerator * kGramsPerKilogram;
}

QString HeightUnitText(int shownSystem)
{
    return IsMetricUnitSystem(shownSystem) ? QStringLiteral("cm") : QStringLiteral("in");
}

QString WeightUnitText(int shownSystem)
{
    return IsMetricUnitSystem(shownSystem) ? QStringLiteral("kg") : QStringLiteral("lb");
}

QString HeightText(float height, int recordSystem, int shownSystem)
{
    return WithUnit(ShownHeight(height, recordSystem, shownSystem), HeightUnitText(shownSystem));
}

QString WeightText(float weight, int recordSystem, int shownSystem)
{
    return WithUnit(ShownWeight(weight, recordSystem, shownSystem), WeightUnitText(shownSystem));
}

int WholeShownValue(double value)
{
    const double rounded = platform::RoundHalfAwayFromZero(value);
    if (std::isnan(rounded))
        return 0;
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(rounded, kLowest, kHighest));
}
