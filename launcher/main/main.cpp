// autorun: the CD launcher.
#include "launcher/OneInstance.h"
#include "launcher/autoabout.h"
#include "launcher/autorunmain.h"
#include "launcher/message_box.h"
#include "main/web_browser.h"

#include <QApplication>
#include <QIcon>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // The engine's sandbox cannot run as root; everybody else keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterMacroScheme();
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(":/autorun/autorun.png"));
    SetApplicationTitle(kStartApplicationTitle);

    DesktopShell shell;
    LauncherEnvironment environment;
    environment.launcherFolder = ProgramLauncherFolder();
    environment.folders = SystemKnownFolders();
    environment.shell = &shell;
    environment.createBrowser = CreateWebEngineBrowser;

    TFormAutorun formAutorun(environment);
    TForm1 form1;
    // A copy that ends at once (a bridge, or an earlier copy running) is not shown. Its request
    // to end is made again for the message loop: one made while a message box ran its own loop
    // ended with that loop.
    if (!formAutorun.TerminatesAfterCreate() && formAutorun.Instance()->OwnsMutex())
        formAutorun.ShowAsCreated();
    else
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    return application.exec();
}
