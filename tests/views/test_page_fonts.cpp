// The page fonts: each keeps the cell height it is made with as its h, whatever whole pixel size
// its glyphs are drawn at, and its average character width a is the classic figure of the face,
// the weighted average of the lower-case letters and the space: 904 of the 2,288 design units of
// the regular face's cell, 980 for the bold one.
#include "views/table_view.h"
#include "views/trend_view.h"

#include <QFontInfo>
#include <gtest/gtest.h>

TEST(PageFonts, CellHeightsAverageWidthsAndFaces)
{
    const CTZ418TrendView trend;
    const CTZ418TableView table;
    struct Case {
        const char* name;
        const PageFont& font;
        int cellHeight;
        int averageCharWidth;
        int pixelSize; // the em of the cell: 2,048 of its 2,288 units, to the nearest pixel
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        { "trend title", trend.m_fontTitle, 25, 11, 22, true, true },
        { "trend caption", trend.m_fontCaption, 19, 8, 17, true, false },
        { "trend value", trend.m_fontValue, 18, 7, 16, false, false },
        { "trend axis", trend.m_fontAxis, 13, 5, 12, false, false },
        { "table title", table.m_fontTitle, 25, 11, 22, true, true },
        { "table label", table.m_fontLabel, 18, 8, 16, true, false },
        { "table text", table.m_fontText, 18, 7, 16, false, false },
        { "table row", table.m_fontRow, 16, 6, 14, false, false },
        // 14 x 2,048 / 2,288 is 12.5: the glyphs are drawn at 13 pixels, the layout keeps 14.
        { "analysis label", table.m_fontSmallLabel, 14, 6, 13, true, false },
        { "analysis text", table.m_fontSmallText, 13, 5, 12, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font.CellHeight(), c.cellHeight);
        EXPECT_EQ(c.font.AverageCharWidth(), c.averageCharWidth);
        EXPECT_EQ(c.font.pixelSize(), c.pixelSize);
        EXPECT_EQ(QFontInfo(c.font).family(), "Liberation Sans");
        EXPECT_EQ(c.font.bold(), c.bold);
        EXPECT_EQ(c.font.italic(), c.italic);
    }
}
