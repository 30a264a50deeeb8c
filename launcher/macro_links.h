// The translation of the page's "macro:" links into shell actions.
#pragma once

#include "launcher/shell.h"

#include <QByteArray>
#include <QString>
#include <functional>

// What the browser is told: follow the URL as it stands, or do not follow it at all.
enum class TranslateResult {
    NotTranslated, // the URL is no macro: the browser navigates
    Aborted, // a macro: the browser does not navigate, whatever the macro did
};

struct MacroContext {
    QByteArray launcherFolder; // cdrompath
    KnownFolders folders;
    LauncherShell* shell = nullptr;
    std::function<void()> closeMainWindow;
};

// Every token of a path expression replaced at its first occurrence, in the fixed order; a
// value put in is searched again for the tokens after it. emptyValueUsed tells whether a token
// stood for a folder this system does not have.
QByteArray ExpandPathTokens(const QByteArray& expression, const MacroContext& context, bool* emptyValueUsed);

TranslateResult DPTranslateUrl(const QString& url, const MacroContext& context);
