// The library's device dialog when no test endpoint is set: it shows itself, and Cancel links
// nothing.
#include "wistolink/wistolink.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Button texts may carry an ampersand that marks the shortcut key, so "&Connect" matches
// "Connect". Returns null when no button has the text.
QPushButton* ButtonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    }
    return nullptr;
}

TEST(DeviceDialog, CancelLinksNothing)
{
    unsetenv("WISTOLINK_ENDPOINT");
    bool shown = false;
    // Starts as true so that a dialog without a Connect button fails the test too.
    bool connectEnabled = true;
    QTimer poll;
    // mydlldlg does not return while its dialog is open, so the test acts from a timer that fires
    // inside the dialog's own event loop and tries again until the dialog is up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        shown = true;
        if (QPushButton* connect = ButtonWithText(dialog, QStringLiteral("Connect")))
            connectEnabled = connect->isEnabled();
        dialog->reject();
    });
    poll.start(20);

    EXPECT_EQ(mydlldlg(), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(connectEnabled); // nothing chosen yet
    EXPECT_EQ(WSABT_IsConnected(), 0);
}

} // namespace
