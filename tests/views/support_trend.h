// A trend view of a fixed client size in its own parent widget, the recording it shows, and the
// UM_PAGE_INFO messages it posts to the main window.
#pragma once

#include "app/records.h"
#include "support_frame.h"
#include "support_recording.h"
#include "views/trend_view.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Records the UM_PAGE_INFO messages the main window receives (page index, page count).
class PageInfoSpy : public QObject {
public:
    explicit PageInfoSpy(QObject* target);
    std::vector<std::pair<long long, long long>> Take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<long long, long long>> m_messages;
};

class TrendHarness {
public:
    TrendHarness(int width, int height);
    ~TrendHarness();

    CTZ418TrendView& View() { return *m_view; }
    // Paints the view as the screen does and returns its pixels.
    QImage Paint();
    // The pointer moving to (x, y) over the view, no button pressed.
    void MoveMouse(int x, int y);
    void PressKey(int key);
    // delta: vertical rotation, positive away from the user; sideways: horizontal rotation.
    void TurnWheel(int delta, int sideways = 0);
    std::vector<std::pair<long long, long long>> PageInfos();

private:
    TestFrame m_frame;
    PageInfoSpy m_spy;
    QWidget m_parent;
    CTZ418TrendView* m_view = nullptr;
};

// Whether any pixel of rect (inclusive Qt rectangle) has the colour.
bool AnyPixelOf(const QImage& image, const QRect& rect, const QColor& color);
// Whether every pixel of rect has the colour.
bool AllPixelsOf(const QImage& image, const QRect& rect, const QColor& color);
