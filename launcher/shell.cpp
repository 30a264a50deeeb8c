#include "launcher/shell.h"

#include "launcher/text_routines.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>
#include <vector>

namespace {

QByteArray StandardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return {};
    return QFile::encodeName(QDir::cleanPath(path));
}

using ProgramCall = std::pair<QString, QStringList>;

// Starts the first program of calls found on the search path; nothing when none is there.
void StartFirstAvailable(const std::vector<ProgramCall>& calls)
{
    for (const auto& [program, arguments] : calls) {
        const QString executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty())
            continue;
        QProcess::startDetached(executable, arguments);
        return;
    }
}

bool IsInside(const QString& path, const QString& root)
{
    if (path == root)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

KnownFolders SystemKnownFolders()
{
    KnownFolders folders;
    folders.documents = StandardFolder(QStandardPaths::DocumentsLocation);
    folders.desktop = StandardFolder(QStandardPaths::DesktopLocation);
    folders.programs = StandardFolder(QStandardPaths::ApplicationsLocation);
    return folders;
}

void DesktopShell::OpenFile(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::OpenFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::OpenControlPanel()
{
    StartFirstAvailable(
        { { "gnome-control-center", {} }, { "systemsettings", {} }, { "xfce4-settings-manager", {} },
            { "mate-control-center", {} }, { "cinnamon-settings", {} }, { "lxqt-config", {} } });
}

void DesktopShell::OpenMyComputer()
{
    const QStringList root { "/" };
    StartFirstAvailable({ { "nautilus", root }, { "dolphin", root }, { "nemo", root }, { "caja", root },
        { "thunar", root }, { "pcmanfm-qt", root }, { "pcmanfm", root }, { "xdg-open", root } });
}

QString ConfinedPath(const QByteArray& windowsPath, const QStringList& roots)
{
    if (windowsPath.isEmpty() || windowsPath.contains('\0'))
        return {};
    const QString local = ToFileSystemPath(windowsPath);
    if (local.startsWith(QLatin1String("//")) || !QDir::isAbsolutePath(local))
        return {};
    const QString canonical = QFileInfo(local).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (!canonicalRoot.isEmpty() && IsInside(canonical, canonicalRoot))
            return canonical;
    }
    return {};
}
