#include "app/settings_store.h"

#include "platform/registry.h"

#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t kSettingStringBytes = sizeof(SettingStringBuffer);
static_assert(kSettingStringBytes == 20);

bool IsCSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

std::uint32_t ReadSettingDword(const QString& name, std::uint32_t defaultValue)
{
    const auto key = platform::RegistryKey::Open(platform::kSetupKey);
    if (!key)
        return defaultValue;
    std::uint32_t value = defaultValue;
    std::uint32_t size = sizeof value;
    if (!key->QueryValue(name.toStdString(), &value, &size))
        return defaultValue;
    return value;
}

int ReadSettingString(const QString& name, SettingStringBuffer& buffer)
{
    const auto key = platform::RegistryKey::Open(platform::kSetupKey);
    if (!key)
        return -1;
    std::uint32_t size = kSettingStringBytes;
    if (!key->QueryValue(name.toStdString(), buffer.data(), &size))
        return -1;
    return static_cast<int>(size);
}

QString ReadSettingText(const QString& name)
{
    SettingStringBuffer buffer {};
    ReadSettingString(name, buffer);
    std::size_t length = 0;
    while (length < buffer.size() && buffer[length] != 0)
        ++length;
    return QString::fromUtf16(buffer.data(), static_cast<qsizetype>(length));
}

std::int32_t DecimalToInt32(const QString& text)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = c + text.size();
    while (c != end && IsCSpace(*c))
        ++c;
    bool negative = false;
    if (c != end && (*c == u'+' || *c == u'-'))
        negative = *c++ == u'-';
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; c != end && *c >= u'0' && *c <= u'9'; ++c) {
        magnitude = magnitude * 10 + (*c - u'0');
        if (magnitude > -kLowest)
            magnitude = -kLowest; // saturated: clamps to either end below, never overflows
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(value > kHighest ? kHighest : value < kLowest ? kLowest : value);
}

int WriteSetting(const QString& name, const QString& value)
{
    const auto key = platform::RegistryKey::Open(platform::kSetupKey);
    if (!key)
        return 0;
    bool written = false;
    if (name == QStringLiteral("DefaultCOM")) {
        const auto bytes = static_cast<std::uint32_t>((value.size() + 1) * sizeof(char16_t));
        written = key->SetValue(name.toStdString(), platform::RegType::String, value.utf16(), bytes);
    } else {
        const std::int32_t number = DecimalToInt32(value);
        written = key->SetValue(name.toStdString(), platform::RegType::Dword, &number, sizeof number);
    }
    return written ? 1 : 0;
}

QString SettingsStoreFile()
{
    return QString::fromStdString(platform::RegistryDatabasePath());
}

QString SettingsStoreFailure()
{
    return QString::fromStdString(platform::RegistryFailureReason());
}
