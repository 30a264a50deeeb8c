#include "launcher/macro_links.h"

#include "launcher/text_routines.h"

#include <QFileInfo>
#include <QStringList>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<QByteArray, QByteArray>> PathTokens(const MacroContext& context)
{
    const KnownFolders& f = context.folders;
    return { { "syspath", f.system }, { "winpath", f.windows }, { "progfilepath", f.programFiles },
        { "cdrompath", context.launcherFolder }, { "mydocpath", f.documents }, { "favpath", f.favorites },
        { "deskpath", f.desktop }, { "progmenupath", f.programs } };
}

QStringList AllowedRoots(const MacroContext& context)
{
    QStringList roots;
    for (const auto& [token, value] : PathTokens(context)) {
        if (!value.isEmpty())
            roots << ToFileSystemPath(value);
    }
    return roots;
}

void OpenPathExpression(const QByteArray& expression, const MacroContext& context)
{
    bool emptyValueUsed = false;
    const QByteArray path = TrimBlanks(ExpandPathTokens(expression, context, &emptyValueUsed));
    if (emptyValueUsed)
        return;
    const QString confined = ConfinedPath(path, AllowedRoots(context));
    if (confined.isEmpty())
        return;
    const QFileInfo entry(confined);
    if (entry.isFile())
        context.shell->OpenFile(confined);
    else if (entry.isDir())
        context.shell->OpenFolder(confined);
}

void RunMacro(const QByteArray& macro, const MacroContext& context)
{
    if (macro == "close") {
        if (context.closeMainWindow)
            context.closeMainWindow();
    } else if (macro == "controlpanel") {
        context.shell->OpenControlPanel();
    } else if (macro == "mycomputer") {
        context.shell->OpenMyComputer();
    } else {
        OpenPathExpression(macro, context);
    }
}

} // namespace

QByteArray ExpandPathTokens(const QByteArray& expression, const MacroContext& context, bool* emptyValueUsed)
{
    QByteArray expanded = expression;
    for (const auto& [token, value] : PathTokens(context)) {
        if (!expanded.contains(token))
            continue;
        if (value.isEmpty() && emptyValueUsed)
            *emptyValueUsed = true;
        expanded = ReplaceFirst(expanded, token, value);
    }
    return expanded;
}

TranslateResult DPTranslateUrl(const QString& url, const MacroContext& context)
{
    static const QByteArray prefix = "macro:";
    const QByteArray text = TrimBlanks(UrlDecode(url.toLocal8Bit()));
    if (PosFrom(prefix, text, 0, false) != 1)
        return TranslateResult::NotTranslated;
    RunMacro(TrimBlanks(text.mid(prefix.size())), context);
    return TranslateResult::Aborted;
}
