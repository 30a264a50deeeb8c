// The launcher's message boxes and its application title (the launcher shares none of this
// with the main program). Tests answer the boxes through a hook.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// The title the application carries: "Lorvane - Autorun" at start, then the window caption.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A modal box with an OK button and no owner window.
void LauncherMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);

// Receives caption, text and icon instead of a box being shown; an empty hook restores the boxes.
using LauncherMessageBoxHook
    = std::function<void(const QString& caption, const QString& text, QMessageBox::Icon)>;
void SetLauncherMessageBoxHook(LauncherMessageBoxHook hook);
