// The launcher's small text routines. Text is 8-bit in the system's code page (QByteArray);
// positions are 1-based and 0 means "not found".
#pragma once

#include <QByteArray>
#include <QString>

// Two characters to one byte: 16 x value(first) + value(second) when both are hexadecimal
// digits (0-9, A-F, a-f), otherwise 0.
char HexPairToChar(char first, char second);

// "%xy" becomes one byte (two characters are always consumed), "+" a blank; a NUL ends the
// input, and a "%" with fewer than two characters after it appends a zero byte and ends.
QByteArray UrlDecode(const QByteArray& text);

// The text with the first occurrence of token (byte-exact) replaced by value.
QByteArray ReplaceFirst(const QByteArray& text, const QByteArray& token, const QByteArray& value);

// Position of sub in text, searched from start on (0 or 1: the whole text); counted from the
// beginning of text. ignoreCase compares ASCII letters without regard to case.
int PosFrom(const QByteArray& sub, const QByteArray& text, int start, bool ignoreCase);

// Position of the last occurrence of sub lying wholly within text; 0 when either is empty.
int LastPos(const QByteArray& sub, const QByteArray& text, bool ignoreCase);

// Blanks and control characters (bytes up to 0x20) removed at both ends.
QByteArray TrimBlanks(const QByteArray& text);

// The page of an html value: only its last folder name and its file name are kept, joined to
// launcherFolder with backslashes; empty when the value has no folder part to take.
QByteArray ResolvePagePath(const QByteArray& value, const QByteArray& launcherFolder);

// Windows paths of pages, links and autorun.inf use "\": where such a path meets the file
// system it becomes a local path with "/".
QString ToFileSystemPath(const QByteArray& windowsPath);
