#include "app/splash.h"

#include "app/dialog_template.h"

#include <QCoreApplication>
#include <QThread>

namespace {
constexpr int IDD_SPLASH = 141;
} // namespace

CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_bBuilt = BuildDialogFromTemplate(this, IDD_SPLASH);
}

void CSplashDlg::ShowFor(int waitMs)
{
    CSplashDlg splash;
    if (splash.IsBuilt()) {
        splash.show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        splash.repaint();
    }
    // Nothing else runs meanwhile, as the splash has always held start-up.
    QThread::msleep(static_cast<unsigned long>(waitMs));
    splash.close();
}
