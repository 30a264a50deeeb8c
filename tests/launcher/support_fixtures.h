// Shared pieces of the launcher tests: a shell that records instead of opening, and a
// launcher folder built in a temporary directory.
#pragma once

#include "launcher/message_box.h"
#include "launcher/shell.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << " x " << size.height();
}
inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

class RecordingShell : public LauncherShell {
public:
    void OpenFile(const QString& path) override { actions << "file:" + path; }
    void OpenFolder(const QString& path) override { actions << "folder:" + path; }
    void OpenControlPanel() override { actions << "controlpanel"; }
    void OpenMyComputer() override { actions << "mycomputer"; }

    QStringList actions;
};

// A temporary directory with the launcher folder "cd" in it; files are created relative to
// the directory ("cd/setup.exe", "outside.txt").
class LauncherFixture {
public:
    LauncherFixture();

    QString Path(const QString& relative) const { return root_.filePath(relative); }
    QByteArray LauncherFolder() const;
    void WriteFile(const QString& relative, const QByteArray& content = "x") const;
    void MakeFolder(const QString& relative) const;

private:
    QTemporaryDir root_;
};

struct RecordedBox {
    QString caption, text;
    QMessageBox::Icon icon;
};

// Answers the launcher's message boxes for as long as it lives, keeping what they said.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        SetLauncherMessageBoxHook(
            [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
                boxes.push_back({ caption, text, icon });
            });
    }
    ~MessageBoxRecorder() { SetLauncherMessageBoxHook({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<RecordedBox> boxes;
};
