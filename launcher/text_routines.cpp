#include "launcher/text_routines.h"

#include <algorithm>

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray AsciiUpper(const QByteArray& text)
{
    QByteArray upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

} // namespace

char HexPairToChar(char first, char second)
{
    const int high = HexDigitValue(first);
    const int low = HexDigitValue(second);
    if (high < 0 || low < 0)
        return 0;
    return static_cast<char>(high * 16 + low);
}

QByteArray UrlDecode(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0');
    QByteArray decoded;
    decoded.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '%') {
            if (end - i - 1 < 2) {
                decoded.append('\0');
                break;
            }
            decoded.append(HexPairToChar(text[i + 1], text[i + 2]));
            i += 2;
        } else if (c == '+') {
            decoded.append(' ');
        } else {
            decoded.append(c);
        }
    }
    return decoded;
}

QByteArray ReplaceFirst(const QByteArray& text, const QByteArray& token, const QByteArray& value)
{
    if (token.isEmpty())
        return text;
    const qsizetype at = text.indexOf(token);
    if (at < 0)
        return text;
    QByteArray replaced = text;
    replaced.replace(at, token.size(), value);
    return replaced;
}

int PosFrom(const QByteArray& sub, const QByteArray& text, int start, bool ignoreCase)
{
    if (sub.isEmpty() || text.isEmpty())
        return 0;
    const QByteArray needle = ignoreCase ? AsciiUpper(sub) : sub;
    const QByteArray haystack = ignoreCase ? AsciiUpper(text) : text;
    const qsizetype from = start > 1 ? start - 1 : 0;
    if (from >= haystack.size())
        return 0;
    const qsizetype at = haystack.indexOf(needle, from);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

int LastPos(const QByteArray& sub, const QByteArray& text, bool ignoreCase)
{
    if (sub.isEmpty() || text.isEmpty() || sub.size() > text.size())
        return 0;
    const QByteArray needle = ignoreCase ? AsciiUpper(sub) : sub;
    const QByteArray haystack = ignoreCase ? AsciiUpper(text) : text;
    for (qsizetype at = haystack.size() - needle.size(); at >= 0; --at) {
        if (haystack.mid(at, needle.size()) == needle)
            return static_cast<int>(at + 1);
    }
    return 0;
}

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.mid(first, last - first);
}

QByteArray ResolvePagePath(const QByteArray& value, const QByteArray& launcherFolder)
{
    if (value.isEmpty())
        return {};
    const int nameStart = std::max(LastPos("\\", value, false), LastPos(":", value, false));
    const QByteArray name = value.mid(nameStart);
    QByteArray folder = value.left(nameStart);
    if (folder.endsWith('\\'))
        folder.chop(1);
    const int lastSeparator = LastPos("\\", folder, false);
    if (lastSeparator == 0)
        return {};
    return launcherFolder + '\\' + folder.mid(lastSeparator) + '\\' + name;
}

QString ToFileSystemPath(const QByteArray& windowsPath)
{
    QByteArray local = windowsPath;
    local.replace('\\', '/');
    return QString::fromLocal8Bit(local);
}
