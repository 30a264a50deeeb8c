#include "launcher/message_box.h"

namespace {

QString& Title()
{
    static QString title;
    return title;
}

LauncherMessageBoxHook& Hook()
{
    static LauncherMessageBoxHook hook;
    return hook;
}

} // namespace

QString ApplicationTitle()
{
    return Title();
}

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

void LauncherMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon)
{
    if (Hook()) {
        Hook()(caption, text, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}

void SetLauncherMessageBoxHook(LauncherMessageBoxHook hook)
{
    Hook() = std::move(hook);
}
