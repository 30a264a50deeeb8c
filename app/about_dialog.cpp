#include "app/about_dialog.h"

#include "app/dialog_template.h"
#include "app/resource_library.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    m_bBuilt = BuildDialogFromTemplate(this, resid::IDD_ABOUTBOX);
    if (m_bBuilt)
        ConnectStandardButtons(this);
}

int CAboutDlg::DoModal()
{
    return m_bBuilt ? exec() : QDialog::Rejected;
}
