// The few things the launcher asks of the X11 window system directly, through the window
// manager's standard hints. Where the window system is not X11 they do nothing.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <optional>

class QWidget;

// Keeps the window off the panel's task list and the pager, or puts it back
// (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER). Set on the unmapped window for the
// window manager to find when it maps it, and asked of the window manager for a mapped one.
void SetSkipTaskbar(QWidget* window, bool skip);

// An empty caption stays empty as the window system shows it (the toolkit would show the
// program's name instead): _NET_WM_NAME and WM_NAME are set empty unless they are.
void SetEmptyWindowSystemTitle(QWidget* window);

// The border the window manager has drawn around the window (_NET_FRAME_EXTENTS); none until
// the window manager has framed it.
std::optional<QMargins> FrameExtents(const QWidget* window);

// Whether a native event of the window tells that its frame extents have been set or changed.
bool IsFrameExtentsChange(const QByteArray& eventType, const void* message);

// Whether a native event of the window tells that its title has been set or changed.
bool IsTitleChange(const QByteArray& eventType, const void* message);
