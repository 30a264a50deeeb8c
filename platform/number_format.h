// Fixed-point number texts as the program prints them ("%.0f", "%.1f", ...): halves are rounded
// away from zero, where glibc's printf would round them to even. The decimal point is '.' unless
// the caller names another.
#pragma once

#include <QString>
#include <string>

namespace platform {

// value rounded to decimals places (0 to 15), halves away from zero: 0.5 -> 1, 2.5 -> 3, -0.5 -> -1.
double RoundHalfAwayFromZero(double value, int decimals = 0);

std::string FormatFixed(double value, int decimals, char decimalPoint = '.');
QString FormatFixedText(double value, int decimals, char decimalPoint = '.');

} // namespace platform
