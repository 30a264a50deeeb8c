// The main frame's MDI client: the area behind the views, painted with a tiled bitmap that carries
// the product name.
#pragma once

#include <QImage>
#include <QMdiArea>
#include <memory>

class CMdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit CMdiClient(QWidget* parent = nullptr);
    ~CMdiClient() override;

    // Replaces the tile with bitmap id of the resource library in force and draws the product
    // name onto it once; returns whether a tile is attached.
    bool SetBitmap(int bitmapId);
    // Same, from an image (tests, and the loader above). A null image detaches the tile.
    bool SetTileImage(const QImage& tile);
    const QImage* GetTile() const { return m_pBitmap.get(); }

    // The product name drawn centred on the tile, in RGB(196, 196, 196).
    static QImage DrawNameOnTile(const QImage& tile);

protected:
    void paintEvent(QPaintEvent* event) override; // OnEraseBkgnd
    void resizeEvent(QResizeEvent* event) override; // OnSize

private:
    std::unique_ptr<QImage> m_pBitmap;
};
