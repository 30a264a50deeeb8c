// The splash shown while the main frame is created: dialog 141 with bitmap 142.
#pragma once

#include <QDialog>

class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSplashDlg(QWidget* parent = nullptr);

    // Whether dialog 141 was found; without it the splash shows nothing.
    bool IsBuilt() const { return m_bBuilt; }

    // Shows the splash, paints it at once, holds this thread for waitMs and closes it again.
    static void ShowFor(int waitMs);

private:
    void FitToBitmap();

    bool m_bBuilt = false;
};
