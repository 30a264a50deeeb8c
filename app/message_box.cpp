#include "app/message_box.h"

namespace {
QString& Caption()
{
    static QString caption = QStringLiteral("Tandrel");
    return caption;
}
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxCaption(const QString& caption)
{
    Caption() = caption;
}
QString MessageBoxCaption()
{
    return Caption();
}
void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

QMessageBox::StandardButton TandrelMessageBox(
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon, QWidget* parent)
{
    if (Hook())
        return Hook()(text, buttons);
    QMessageBox box(icon, Caption(), text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    // A message box has a caption and a close box, never minimise or maximise boxes.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
