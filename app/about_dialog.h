// The About box: dialog 100 with the version texts and bitmap 215, nothing of its own.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Whether dialog 100 was found; a dialog without its template does not open.
    bool IsBuilt() const { return m_bBuilt; }
    int DoModal();

private:
    bool m_bBuilt = false;
};
