#include "main/web_browser.h"

#include <QSet>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// Every navigation of every frame is offered to the launcher first; a macro is never followed.
class LauncherPage : public QWebEnginePage {
public:
    LauncherPage(LauncherBrowser* browser, QObject* parent)
        : QWebEnginePage(parent)
        , browser_(browser)
    {
    }

    // A failure of a navigation this page refused is no navigation error.
    bool TakeRefused(const QUrl& url) { return refused_.remove(url); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (!browser_->onTranslateUrl)
            return true;
        if (browser_->onTranslateUrl(url.toString(QUrl::FullyEncoded)) == TranslateResult::NotTranslated)
            return true;
        refused_.insert(url);
        return false;
    }

    // Links that ask for a new window go through the same translation and, when they are no
    // macro, open in the launcher's own page.
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    LauncherBrowser* browser_;
    QSet<QUrl> refused_;
};

class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(LauncherBrowser* browser, QWebEnginePage* target)
        : QWebEnginePage(target)
        , browser_(browser)
        , target_(target)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        const bool isMacro = browser_->onTranslateUrl
            && browser_->onTranslateUrl(url.toString(QUrl::FullyEncoded)) == TranslateResult::Aborted;
        if (!isMacro)
            target_->load(url);
        deleteLater();
        return false;
    }

private:
    LauncherBrowser* browser_;
    QWebEnginePage* target_;
};

QWebEnginePage* LauncherPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(browser_, this);
}

// Macro URLs are never loaded; a request that got this far is refused.
class MacroSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

class WebEngineBrowser : public LauncherBrowser {
public:
    explicit WebEngineBrowser(QWidget* parent)
        : view_(new QWebEngineView(parent))
        , page_(new LauncherPage(this, view_))
    {
        view_->setPage(page_);
        QWebEngineProfile* profile = page_->profile();
        if (!profile->urlSchemeHandler("macro"))
            profile->installUrlSchemeHandler("macro", new MacroSchemeHandler(profile));
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        QWebEngineSettings* settings = page_->settings();
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        // The start page's images, videos and background sounds load and play by themselves.
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        // Links of schemes the engine does not know never reach the desktop's handlers.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        QObject::connect(
            page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
                if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus
                    || page_->TakeRefused(info.url()))
                    return;
                if (onNavigateError)
                    onNavigateError();
            });
    }

    ~WebEngineBrowser() override { delete view_; }

    QWidget* Widget() override { return view_; }
    void Navigate(const QUrl& url) override { page_->load(url); }
    void LoadHtml(const QByteArray& html) override { page_->setHtml(QString::fromLocal8Bit(html)); }
    void SetScrollBarsShown(bool shown) override
    {
        page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
    }

private:
    QWebEngineView* view_;
    LauncherPage* page_;
};

} // namespace

void RegisterMacroScheme()
{
    QWebEngineUrlScheme macro("macro");
    macro.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(macro);
}

std::unique_ptr<LauncherBrowser> CreateWebEngineBrowser(QWidget* parent)
{
    return std::make_unique<WebEngineBrowser>(parent);
}
