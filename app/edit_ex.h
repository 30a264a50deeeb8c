// The edit control of the checked dialog fields: a line edit that takes typed text only.
// The dialogs check a field's value when it loses the focus; text that arrives by a paste
// would bypass what the user sees being typed, so every paste route is closed here: Ctrl+V
// (with any other modifier), the platform's other paste keys (Shift+Insert, the Paste key),
// the right button and its context menu, the middle-button paste of the selection and drops.
// Copying, cutting, selecting and typing work as in a plain line edit.
#pragma once

#include <QLineEdit>

class CEditEx : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditEx(QWidget* parent = nullptr);

    // Reports a key press that the control consumes before it reaches the edit.
    static bool IsRefusedKey(const QKeyEvent* event);

signals:
    // The control lost the keyboard focus to another control or window (not to a popup, nor
    // because its own window is closing): the moment a dialog checks the field.
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnRButtonDown(QMouseEvent* event);
};
