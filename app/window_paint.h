// Windows on screen during work that blocks the user-interface thread (a wait for the recorder):
// a window shown before the work is exposed and painted before it starts, and every window keeps
// painting while it waits. Meanwhile only window-system and posted events are handled: no user
// input (it stays queued for later), no socket events, no timers, and a window's close button
// does nothing.
#pragma once

class QWidget;

inline constexpr int kExposeTimeoutMs = 2000;

// Shows the window and returns once the window system has exposed it and it has painted itself;
// false when that did not happen within timeoutMs (the window is shown all the same).
bool ShowExposedAndPainted(QWidget* window, int timeoutMs = kExposeTimeoutMs);

// Waits ms milliseconds while the windows on screen keep painting.
void WaitWhilePainting(int ms);
