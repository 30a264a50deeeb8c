#include "app/document.h"
#include "app/mdi_client.h"
#include "app/resource_library.h"
#include "app/view.h"

#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A view that records what its initial update saw.
class ProbeView : public CView {
public:
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        sawFrame = qobject_cast<CChildFrame*>(parentWidget()) != nullptr
            || (parentWidget() && qobject_cast<CChildFrame*>(parentWidget()->parentWidget()));
        sawDocument = GetDocument() != nullptr;
    }
    int initialUpdates = 0;
    bool sawFrame = false;
    bool sawDocument = false;
};

class DocumentTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        area.resize(600, 400);
        area.show();
        docTemplate.SetMdiArea(&area);
    }

    CChildFrame* OnlyFrame() const
    {
        const QList<QMdiSubWindow*> children = area.subWindowList();
        return children.size() == 1 ? qobject_cast<CChildFrame*>(children.front()) : nullptr;
    }

    QMdiArea area;
    ProbeView* lastView = nullptr;
    CMultiDocTemplate docTemplate { 128, [this] { return lastView = new ProbeView; } };
};

TEST_F(DocumentTemplateTest, NewDocumentGetsAFrameAndAViewUpdatedOnceInPlace)
{
    CTZ418Doc* document = docTemplate.OpenDocumentFile(nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetTitle().isEmpty());
    ASSERT_NE(lastView, nullptr);
    EXPECT_EQ(lastView->initialUpdates, 1);
    EXPECT_TRUE(lastView->sawFrame);
    EXPECT_TRUE(lastView->sawDocument);
    EXPECT_EQ(lastView->GetDocument(), document);
    CChildFrame* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveView(), lastView);
    EXPECT_EQ(frame->GetActiveDocument(), document);
}

TEST_F(DocumentTemplateTest, ChildFrameIsMaximisedWithoutSystemMenuOrBoxes)
{
    docTemplate.OpenDocumentFile(nullptr);
    CChildFrame* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->systemMenu(), nullptr);
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(frame->size(), area.viewport()->size());

    frame->showNormal(); // whatever restores it, it fills the client area again
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(frame->isMaximized());
}

TEST_F(DocumentTemplateTest, CloseAllDocumentsLeavesNoFrameAndDeletesTheViews)
{
    docTemplate.OpenDocumentFile(nullptr);
    docTemplate.OpenDocumentFile(nullptr);
    QPointer<ProbeView> view = lastView;
    ASSERT_EQ(docTemplate.GetDocuments().size(), 2u);
    docTemplate.CloseAllDocuments();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(docTemplate.GetDocuments().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST(DocumentTemplate, WithoutAClientNothingOpens)
{
    CMultiDocTemplate docTemplate(128, [] { return new CView; });
    EXPECT_EQ(docTemplate.OpenDocumentFile(nullptr), nullptr);
}

// A tile whose top-left pixel is red and the rest blue, so every tile's origin can be found.
QImage MarkedTile()
{
    QImage tile(100, 100, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixelColor(0, 0, Qt::red);
    return tile;
}

int NamePixels(const QImage& image, const QRect& area)
{
    const QColor name(196, 196, 196);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == name ? 1 : 0;
    }
    return count;
}

class MdiClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        client.resize(250, 120);
        client.show();
        QApplication::processEvents();
    }
    QImage Background() { return client.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CMdiClient client;
};

TEST_F(MdiClientTest, TileRepeatsFromTheTopLeftCornerWithTheNameOnEachTile)
{
    ASSERT_TRUE(client.SetTileImage(MarkedTile()));
    const QImage background = Background();
    ASSERT_EQ(background.size(), QSize(250, 120));
    for (int x : { 0, 100, 200 }) {
        for (int y : { 0, 100 })
            EXPECT_EQ(background.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    }
    EXPECT_EQ(background.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(background.pixelColor(249, 119), QColor(Qt::blue)); // the last tiles are cut

    const int firstTileName = NamePixels(background, QRect(0, 0, 100, 100));
    EXPECT_GT(firstTileName, 0);
    EXPECT_EQ(NamePixels(background, QRect(100, 0, 100, 100)), firstTileName);
    EXPECT_EQ(NamePixels(background, QRect(0, 0, 100, 30)), 0); // centred: none near the top edge
}

TEST_F(MdiClientTest, NameIsDrawnOnceWhenTheTileIsSetNotAtEveryErase)
{
    ASSERT_TRUE(client.SetTileImage(MarkedTile()));
    const QImage first = Background();
    client.resize(260, 130);
    client.resize(250, 120);
    QApplication::processEvents();
    EXPECT_EQ(Background(), first);
    EXPECT_EQ(*client.GetTile(), CMdiClient::DrawNameOnTile(MarkedTile()));
}

TEST_F(MdiClientTest, WithoutATileTheBackgroundIsErasedTheDefaultWay)
{
    EXPECT_FALSE(client.SetTileImage(QImage()));
    EXPECT_FALSE(client.SetBitmap(9999)); // no such bitmap in the resources in force
    const QImage background = Background();
    const QRgb expected = client.background().color().rgb();
    EXPECT_EQ(background.pixel(0, 0), expected);
    EXPECT_EQ(background.pixel(125, 60), expected);
}

TEST_F(MdiClientTest, BackgroundBitmapOfTheProgramIsAHundredPixelsSquare)
{
    ASSERT_TRUE(client.SetBitmap(resid::IDB_BACKGROUND));
    EXPECT_EQ(client.GetTile()->size(), QSize(100, 100));
}

} // namespace
