// The browser inside the launcher window, behind a small interface so that the window can be
// driven without a real web engine.
#pragma once

#include "launcher/macro_links.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

class QWidget;

// The browser owns its widget (a child of the parent it was made for) and deletes it with itself.
class LauncherBrowser {
public:
    virtual ~LauncherBrowser() = default;

    virtual QWidget* Widget() = 0;
    // Navigation without flags, target frame, post data or headers.
    virtual void Navigate(const QUrl& url) = 0;
    // Replaces the document by html (8-bit text).
    virtual void LoadHtml(const QByteArray& html) = 0;
    // Scroll bars off unless the settings switch them on.
    virtual void SetScrollBarsShown(bool shown) = 0;

    // Asked for every URL any frame is about to follow; Aborted: not followed. A navigation
    // aborted this way never counts as a navigation error.
    std::function<TranslateResult(const QString& url)> onTranslateUrl;
    // A page or frame failed to load (the engine's own error page is never shown).
    std::function<void()> onNavigateError;
};

using BrowserFactory = std::function<std::unique_ptr<LauncherBrowser>(QWidget* parent)>;
