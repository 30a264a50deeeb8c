// Every message box of Tandrel goes through here: modal, the application title as caption,
// OK only unless the caller names other buttons. Tests answer the boxes through a hook.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

QMessageBox::StandardButton TandrelMessageBox(const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok, QMessageBox::Icon icon = QMessageBox::Warning,
    QWidget* parent = nullptr);

// The caption of every box (string 128 of the resource library in force once one is loaded).
void SetMessageBoxCaption(const QString& caption);
QString MessageBoxCaption();

// A hook that answers instead of showing: receives the text and the buttons, returns the
// button pressed. An empty hook restores the real boxes.
using MessageBoxHook
    = std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons)>;
void SetMessageBoxHook(MessageBoxHook hook);
