#include "platform/locale_map.h"

#include "platform/codepage.h"

#include <clocale>

namespace platform {
namespace {

constexpr const char* kFallbackLocale = "C.UTF-8";

// setlocale for every category, then LC_NUMERIC back to "C". Returns the name the C library
// reports, empty when the locale could not be set.
std::string SetAllCategories(const char* name)
{
    const char* set = std::setlocale(LC_ALL, name);
    if (!set)
        return {};
    std::string reported = set;
    std::setlocale(LC_NUMERIC, "C");
    return reported;
}

} // namespace

std::string SetUserDefaultLocale()
{
    std::string name = SetAllCategories("");
    if (name.empty())
        name = SetAllCategories("C");
    return name.empty() ? std::string("C") : name;
}

bool RestoreLocale(const std::string& name)
{
    return !SetAllCategories(name.c_str()).empty();
}

std::string LinuxLocaleForLcid(int lcid)
{
    switch (lcid) {
    case 1033:
        return "en_US.UTF-8"; // "English"
    case 1036:
        return "fr_FR.UTF-8"; // "French"
    case 2052:
        return "zh_CN.UTF-8"; // "chs"
    default:
        return {};
    }
}

bool SetLocaleForLcid(int lcid)
{
    const std::string name = LinuxLocaleForLcid(lcid);
    if (name.empty())
        return false;
    // The code page follows the language even when no C locale could be set: it decides the bytes of
    // the files, which must match the language's Windows code page.
    SetCurrentCodePage(CodePageForLcid(lcid));
    return !SetAllCategories(name.c_str()).empty() || !SetAllCategories(kFallbackLocale).empty();
}

} // namespace platform
