// The launcher's way to the desktop: opening files and folders, the settings program and the
// file manager. Nothing here ever builds a command string or runs a shell: files and folders go
// to the desktop's default handler, programs are started by a fixed argument list.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The system folders a macro path may name (8-bit paths without a trailing separator; empty
// when the system has no such folder).
struct KnownFolders {
    QByteArray system; // syspath
    QByteArray windows; // winpath
    QByteArray programFiles; // progfilepath
    QByteArray documents; // mydocpath
    QByteArray favorites; // favpath
    QByteArray desktop; // deskpath
    QByteArray programs; // progmenupath
};

// The folders of this desktop: documents, desktop and applications; the Windows-only ones are empty.
KnownFolders SystemKnownFolders();

class LauncherShell {
public:
    virtual ~LauncherShell() = default;
    virtual void OpenFile(const QString& path) = 0;
    virtual void OpenFolder(const QString& path) = 0;
    virtual void OpenControlPanel() = 0;
    virtual void OpenMyComputer() = 0;
};

class DesktopShell : public LauncherShell {
public:
    void OpenFile(const QString& path) override;
    void OpenFolder(const QString& path) override;
    void OpenControlPanel() override;
    void OpenMyComputer() override;
};

// The canonical local path of an existing file or folder named by windowsPath when it lies
// inside one of roots (themselves made canonical; empty roots count for nothing); otherwise
// empty. Relative paths, network paths and paths holding a NUL are never accepted.
QString ConfinedPath(const QByteArray& windowsPath, const QStringList& roots);
