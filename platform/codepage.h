// 8-bit text in the Windows code page of the language in force: 1252 for English, French and any
// other language, 936 (GBK) for Chinese. Files written this way stay byte-compatible with the same
// files written on Windows. A character the code page lacks is written as one "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

inline constexpr int kCodePageWestern = 1252;
inline constexpr int kCodePageChinese = 936;

// The code page of a language: 936 for LCID 2052, 1252 for every other LCID.
int CodePageForLcid(int lcid);

// The code page of the C run-time locale in force: 1252 until SetLocaleForLcid (locale_map.h) sets
// the locale of a language with another one.
int CurrentCodePage();
void SetCurrentCodePage(int codePage);

// Any code page other than 936 is taken as 1252.
QByteArray ToCodePage(const QString& text, int codePage);
QString FromCodePage(const QByteArray& bytes, int codePage);

inline QByteArray ToCurrentCodePage(const QString& text)
{
    return ToCodePage(text, CurrentCodePage());
}
inline QString FromCurrentCodePage(const QByteArray& bytes)
{
    return FromCodePage(bytes, CurrentCodePage());
}

} // namespace platform
