#include "app/edit_ex.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
bool IsPasteButton(Qt::MouseButton button)
{
    return button == Qt::RightButton || button == Qt::MiddleButton;
}
} // namespace

CEditEx::CEditEx(QWidget* parent)
    : QLineEdit(parent)
{
    setAcceptDrops(false);
}

bool CEditEx::IsRefusedKey(const QKeyEvent* event)
{
    const bool controlV = event->key() == Qt::Key_V && event->modifiers().testFlag(Qt::ControlModifier);
    return controlV || event->matches(QKeySequence::Paste);
}

bool CEditEx::event(QEvent* event)
{
    // Claim the refused keys before the window's shortcuts see them: they end here, unused.
    if (event->type() == QEvent::ShortcutOverride && IsRefusedKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CEditEx::keyPressEvent(QKeyEvent* event)
{
    if (IsRefusedKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CEditEx::mouseReleaseEvent(QMouseEvent* event)
{
    // The line edit pastes the selection on the middle button's release.
    if (IsPasteButton(event->button())) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CEditEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (IsPasteButton(event->button())) {
        event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void CEditEx::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A window that is closing takes the focus with it: that is no leaving of the field.
    if (event->reason() != Qt::PopupFocusReason && !window()->isHidden())
        emit focusLost();
}

void CEditEx::OnRButtonDown(QMouseEvent* event)
{
    event->accept();
}
