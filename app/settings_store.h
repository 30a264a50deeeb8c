// The program's settings: values of the key "SOFTWARE\tandrel\setup" of the current user, read with
// the caller's default at the moment of use. The key is opened, never created: without it every
// read gives its default and every write fails.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Ten UTF-16 units (20 bytes): the largest text setting, terminator included.
using SettingStringBuffer = std::array<char16_t, 10>;

// The value's 4 bytes, whatever its stored type; the default when the key or the value is missing
// or the value is longer than 4 bytes.
std::uint32_t ReadSettingDword(const QString& name, std::uint32_t defaultValue);

// Reads up to 20 bytes into buffer, which the caller fills with zeros first; returns the byte count,
// or -1 when the key or value is missing or the value is longer than 20 bytes. The stored type is
// not looked at.
int ReadSettingString(const QString& name, SettingStringBuffer& buffer);

// The text of ReadSettingString: up to the first zero unit of a zero-filled buffer, so a missing or
// too long value reads as empty text.
QString ReadSettingText(const QString& name);

// "DefaultCOM" (exactly, letter case included) is stored as text with its terminator; any other name
// as the 32-bit integer the text starts with. Returns 1 written, 0 failed.
int WriteSetting(const QString& name, const QString& value);

// The file that holds the settings and the patient records, and why the last failed read or write
// of either failed, both for messages that name them.
QString SettingsStoreFile();
QString SettingsStoreFailure();

// The C library's decimal conversion: leading white space, an optional sign, digits up to the first
// non-digit, 0 when no digit comes first; values beyond 32 bits are clamped to the 32-bit range.
std::int32_t DecimalToInt32(const QString& text);
