// The page fonts hold their cell heights: title 25, captions 19, values 18, time axis 13.
#include "views/trend_view.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(TrendFonts, CellHeightsAndFaces)
{
    const CTZ418TrendView view;
    struct Case {
        const PageFont& font;
        int cellHeight;
        int pixelSize; // the em size of the face's cell (2,288 of 2,048 units)
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        { view.m_fontTitle, 25, 22, true, true },
        { view.m_fontCaption, 19, 17, true, false },
        { view.m_fontValue, 18, 16, false, false },
        { view.m_fontAxis, 13, 12, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.CellHeight(), c.cellHeight) << "pixel size " << c.font.pixelSize();
        EXPECT_EQ(c.font.pixelSize(), c.pixelSize) << "em of cell " << c.cellHeight;
        EXPECT_EQ(QFontInfo(c.font).family(), "Liberation Sans");
        EXPECT_EQ(c.font.bold(), c.bold);
        EXPECT_EQ(c.font.italic(), c.italic);
    }
}
