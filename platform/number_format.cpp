#include "platform/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace platform {
namespace {

constexpr int kMaxDecimals = 15;
constexpr double kExactIntegerLimit = 4503599627370496.0; // 2^52: above it a double has no halves

double PowerOfTen(int exponent)
{
    double power = 1.0;
    for (int i = 0; i < exponent; ++i)
        power *= 10.0; // exact up to 10^22
    return power;
}

// When value x 10^decimals is exactly an odd multiple of one half, that product rounded away from
// zero; otherwise nothing, and printf's correctly rounded digits are the answer.
bool ExactHalf(double value, int decimals, double* roundedScaled)
{
    const double power = PowerOfTen(decimals);
    const double scaled = value * power;
    if (!(std::fabs(scaled) < kExactIntegerLimit) || std::fabs(scaled - std::trunc(scaled)) != 0.5)
        return false;
    if (std::fma(value, power, -scaled) != 0.0)
        return false; // the product was rounded: value lies off the half, printf rounds it right
    *roundedScaled = scaled + std::copysign(0.5, scaled);
    return true;
}

// "%.*f" with correctly rounded digits, independent of the C locale's decimal point.
std::string Printf(double value, int decimals)
{
    char buffer[400]; // the largest double has 309 digits before the point
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

// The whole number scaled (|scaled| < 2^53) written with decimals digits after the point.
std::string ScaledDigits(double scaled, int decimals)
{
    std::string digits = std::to_string(static_cast<std::uint64_t>(std::fabs(scaled)));
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    return (scaled < 0 ? "-" : "") + digits;
}

int ClampDecimals(int decimals)
{
    return std::clamp(decimals, 0, kMaxDecimals);
}

} // namespace

double RoundHalfAwayFromZero(double value, int decimals)
{
    decimals = ClampDecimals(decimals);
    double roundedScaled = 0.0;
    if (ExactHalf(value, decimals, &roundedScaled))
        return roundedScaled / PowerOfTen(decimals);
    if (decimals == 0)
        return std::round(value);
    const std::string digits = Printf(value, decimals);
    double rounded = value;
    std::from_chars(digits.data(), digits.data() + digits.size(), rounded);
    return rounded;
}

std::string FormatFixed(double value, int decimals, char decimalPoint)
{
    decimals = ClampDecimals(decimals);
    double roundedScaled = 0.0;
    std::string text = ExactHalf(value, decimals, &roundedScaled) ? ScaledDigits(roundedScaled, decimals)
                                                                  : Printf(value, decimals);
    if (decimalPoint != '.')
        std::replace(text.begin(), text.end(), '.', decimalPoint);
    return text;
}

QString FormatFixedText(double value, int decimals, char decimalPoint)
{
    return QString::fromStdString(FormatFixed(value, decimals, decimalPoint));
}

} // namespace platform
