#include "app/message_box.h"
#include "app/tandrel_app.h"

#include <QApplication>
#include <QFile>

namespace {
// When TANDREL_MESSAGE_LOG names a file, every message box is appended to it as one line and
// answered with its first button instead of being shown: how outside tests see the program's boxes.
void InstallMessageLog()
{
    const QString logPath = qEnvironmentVariable("TANDREL_MESSAGE_LOG");
    if (logPath.isEmpty())
        return;
    SetMessageBoxHook([logPath](const QString& text, QMessageBox::StandardButtons buttons) {
        QFile log(logPath);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(text.toUtf8() + '\n');
        for (QMessageBox::StandardButton button : { QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry }) {
            if (buttons.testFlag(button))
                return button;
        }
        return QMessageBox::NoButton;
    });
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InstallMessageLog();
    int exitCode = 0;
    const bool started = theApp.InitInstance(QApplication::arguments().mid(1));
    if (started)
        exitCode = QApplication::exec();
    const int exitResult = theApp.ExitInstance();
    return started ? exitCode : exitResult;
}
