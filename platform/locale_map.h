// The C run-time locale of the program. The Windows locale names of the three known languages map
// to Linux locales ("English" en_US.UTF-8, "French" fr_FR.UTF-8, "chs" zh_CN.UTF-8; C.UTF-8 when
// one is not installed). LC_NUMERIC always stays "C", so that no printf-style code writes a
// decimal comma into a file.
#pragma once

#include <string>

namespace platform {

// Sets every category to the user's default (an empty locale name) and returns the name the C
// library reports for it, or "C" when the user's default cannot be set.
std::string SetUserDefaultLocale();

// Sets every category back to a name returned by SetUserDefaultLocale.
bool RestoreLocale(const std::string& name);

// The Linux locale of LCID 1033, 1036 or 2052; empty for any other LCID.
std::string LinuxLocaleForLcid(int lcid);

// Sets the locale (and the code page in force, codepage.h) of LCID 1033, 1036 or 2052. Any other
// LCID changes nothing and returns false.
bool SetLocaleForLcid(int lcid);

} // namespace platform
