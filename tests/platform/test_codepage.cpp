#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::FromCodePage;
using platform::ToCodePage;

TEST(CodePage, LanguagesAndTheirCodePages)
{
    EXPECT_EQ(platform::CodePageForLcid(1033), 1252);
    EXPECT_EQ(platform::CodePageForLcid(1036), 1252);
    EXPECT_EQ(platform::CodePageForLcid(1031), 1252);
    EXPECT_EQ(platform::CodePageForLcid(2052), 936);
}

TEST(CodePage, TextToBytes)
{
    struct Case {
        const char16_t* text;
        int codePage;
        QByteArray bytes;
    };
    const Case cases[] = {
        { u"Né à Paris", 1252, "N\xe9 \xe0 Paris" },
        { u"\u20ac\u0081", 1252, "\x80\x81" },
        { u"\u4e2d\u6587", 1252, "??" },
        { u"\u4e2d\u6587 ok", 936, "\xd6\xd0\xce\xc4 ok" },
        { u"a\u0394b", 1252, "a?b" }, // Greek capital delta: not in 1252
        { u"x\U0001F600y", 936, "x?y" }, // one character of two UTF-16 units
        { u"\xd800z", 1252, "?z" }, // a lone surrogate
        { u"", 936, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToCodePage(QString::fromUtf16(c.text), c.codePage), c.bytes) << c.codePage;
    EXPECT_EQ(ToCodePage(QString(QChar(0)) + "a", 1252), QByteArray("\0a", 2));
}

TEST(CodePage, BytesToText)
{
    EXPECT_EQ(FromCodePage("N\xe9 \x80", 1252), QString::fromUtf16(u"Né \u20ac"));
    EXPECT_EQ(FromCodePage("\xd6\xd0\xce\xc4", 936), QString::fromUtf16(u"\u4e2d\u6587"));
    EXPECT_EQ(FromCodePage("ab\xd6", 936), "ab?") << "a lead byte without its trail byte";
    EXPECT_EQ(FromCodePage("\xff"
                           "a",
                  936),
        "?a");
}

TEST(CodePage, EveryWesternByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = FromCodePage(all, 1252);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToCodePage(text, 1252), all);
}
