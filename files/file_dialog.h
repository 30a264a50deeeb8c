// The Open and Save dialogs of the file commands. Tests answer them through a hook, as they answer
// the message boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// What a command asks of its file dialog.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString fileName; // initial file name, empty for none
    QString defaultSuffix; // added when the typed name has no extension
    QStringList nameFilters; // shown in this order, e.g. "Data file(*.dat)"
};

// The chosen path, or nothing when the dialog ended any other way than with OK. A Save dialog asks
// before an existing file is replaced.
std::optional<QString> RunFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// A hook that answers instead of showing the dialog. An empty hook restores the real dialogs.
using FileDialogHook = std::function<std::optional<QString>(const FileDialogRequest& request)>;
void SetFileDialogHook(FileDialogHook hook);
