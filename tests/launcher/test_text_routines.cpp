#include "launcher/text_routines.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    QByteArray input;
    QByteArray expected;
};

TEST(UrlDecode, DecodesEscapesPlusAndShortTails)
{
    const DecodeCase cases[] = {
        { "%2B", "+" },
        { "a+b", "a b" },
        { "cdrompath%5Csetup.exe", "cdrompath\\setup.exe" },
        { "%4g", QByteArray(1, '\0') },
        { "%zzx", QByteArray("\0x", 2) },
        { "ab%4", QByteArray("ab\0", 3) },
        { "ab%", QByteArray("ab\0", 3) },
        { "%e9", "\xe9" },
        { "%%41",
            QByteArray("\0"
                       "1",
                2) },
        { QByteArray("ab\0cd", 5), "ab" },
        { "", "" },
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(UrlDecode(c.input), c.expected) << c.input.toHex().constData();
}

TEST(UrlDecode, ShortTailDoesNotReadPastTheEnd)
{
    // A percent sign in the last or second-last byte of a buffer without terminator slack.
    const QByteArray exact = QByteArray::fromRawData("x%4", 3);
    EXPECT_EQ(UrlDecode(exact), QByteArray("x\0", 2));
}

TEST(HexPairToChar, OnlyAsciiHexDigitsCount)
{
    EXPECT_EQ(HexPairToChar('4', '1'), 'A');
    EXPECT_EQ(HexPairToChar('f', 'F'), '\xff');
    EXPECT_EQ(HexPairToChar('G', '0'), '\0');
    EXPECT_EQ(HexPairToChar('\xb2', '1'), '\0'); // a byte from 128 up is never a digit
}

TEST(ReplaceFirst, ReplacesTheFirstOccurrenceOnly)
{
    EXPECT_EQ(ReplaceFirst("aXbX", "X", "Y"), "aYbX");
    EXPECT_EQ(ReplaceFirst("cdrompath\\cdrompath.txt", "cdrompath", "/cd"), "/cd\\cdrompath.txt");
    EXPECT_EQ(ReplaceFirst("abc", "x", "Y"), "abc");
    EXPECT_EQ(ReplaceFirst("CDROMPATH", "cdrompath", "/cd"), "CDROMPATH");
}

struct PosCase {
    QByteArray sub;
    QByteArray text;
    int start;
    bool ignoreCase;
    int expected;
};

TEST(PosFrom, OneBasedWithStartAndCase)
{
    const PosCase cases[] = {
        { "macro:", "macro:close", 0, false, 1 },
        { "macro:", "MACRO:close", 0, false, 0 },
        { "macro:", "MACRO:close", 0, true, 1 },
        { "a", "banana", 0, false, 2 },
        { "a", "banana", 1, false, 2 },
        { "a", "banana", 3, false, 4 },
        { "a", "banana", 7, false, 0 },
        { "", "banana", 0, false, 0 },
        { "a", "", 0, false, 0 },
    };
    for (const PosCase& c : cases)
        EXPECT_EQ(PosFrom(c.sub, c.text, c.start, c.ignoreCase), c.expected)
            << c.sub.constData() << " in " << c.text.constData();
}

TEST(LastPos, LastWhollyContainedOccurrence)
{
    const PosCase cases[] = {
        { "aa", "aaa", 0, false, 2 },
        { "\\", "cd\\html\\index.htm", 0, false, 8 },
        { "X", "abc", 0, false, 0 },
        { "abcd", "abc", 0, false, 0 },
        { "B", "abcb", 0, true, 4 },
        { "", "abc", 0, false, 0 },
        { "a", "", 0, false, 0 },
    };
    for (const PosCase& c : cases)
        EXPECT_EQ(LastPos(c.sub, c.text, c.ignoreCase), c.expected)
            << c.sub.constData() << " in " << c.text.constData();
}

TEST(TrimBlanks, RemovesBlanksAndControlsAtBothEnds)
{
    EXPECT_EQ(TrimBlanks(" \t close \r\n"), "close");
    EXPECT_EQ(TrimBlanks("a b"), "a b");
    EXPECT_EQ(TrimBlanks(" \x01\x1f "), "");
}

TEST(ResolvePagePath, KeepsTheLastFolderNameAndTheFileName)
{
    const struct {
        QByteArray value;
        QByteArray expected;
    } cases[] = {
        { "index.htm", "" },
        { "html\\index.htm", "" },
        { ".\\html\\index.htm", "/cd\\html\\index.htm" },
        { "\\html\\index.htm", "/cd\\html\\index.htm" },
        { "cd\\html\\index.htm", "/cd\\html\\index.htm" },
        { "D:\\proj\\cd\\html\\index.htm", "/cd\\html\\index.htm" },
        { "D:index.htm", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePagePath(c.value, "/cd"), c.expected) << c.value.constData();
}

TEST(ToFileSystemPath, TurnsBackslashesIntoSlashes)
{
    EXPECT_EQ(ToFileSystemPath("/cd\\html\\index.htm"), QStringLiteral("/cd/html/index.htm"));
}

} // namespace
