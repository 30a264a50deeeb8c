#include "app/splash.h"

#include "app/dialog_template.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace {
constexpr int IDD_SPLASH = 141;
} // namespace

CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_bBuilt = BuildDialogFromTemplate(this, IDD_SPLASH);
    if (m_bBuilt)
        FitToBitmap();
}

void CSplashDlg::FitToBitmap()
{
    // The template's size follows from the dialog font, whose metrics differ from system to
    // system; the bitmap keeps its own size, and the splash is there to show all of it.
    QSize size = this->size();
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            size = size.expandedTo(QSize(label->geometry().right() + 1, label->geometry().bottom() + 1));
    }
    setFixedSize(size);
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
