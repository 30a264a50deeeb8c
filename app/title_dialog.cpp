#include "app/title_dialog.h"

#include "app/dialog_template.h"
#include "app/edit_ex.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/view.h"

#include <QScopedValueRollback>

CModifyTitle::CModifyTitle(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(
        this, IDD_MODIFY_TITLE, [this](const DialogControl& control, QWidget* owner) {
            return control.id == IDC_TITLE ? static_cast<QWidget*>(m_editTitle = new CEditEx(owner))
                                           : nullptr;
        });
    if (!m_bCreated || !m_editTitle) {
        m_bCreated = false;
        return;
    }
    connect(m_editTitle, &CEditEx::focusLost, this, &CModifyTitle::OnKillFocusTitle);
    ConnectStandardButtons(this);
}

CModifyTitle::~CModifyTitle() = default;

int CModifyTitle::DoModal()
{
    if (!m_bCreated)
        return -1;
    UpdateData(false);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CModifyTitle::DoDataExchange(bool save)
{
    if (save)
        m_strTitle = m_editTitle->text();
    else
        m_editTitle->setText(m_strTitle);
}

bool CModifyTitle::UpdateData(bool save)
{
    DoDataExchange(save);
    return true;
}

bool CModifyTitle::CutTooLongTitle()
{
    const QString text = m_editTitle->text();
    if (text.size() <= kMaxTitleLength)
        return false;
    if (m_bChecking)
        return true; // the message box took the focus from the field: one message is enough
    {
        const QScopedValueRollback checking(m_bChecking, true);
        TandrelMessageBox(LoadStringRes(IDS_TITLE_TOO_LONG));
    }
    m_strTitle = LeftWholeUnits(text, kMaxTitleLength);
    m_editTitle->setText(m_strTitle);
    m_editTitle->selectAll();
    m_editTitle->setFocus(Qt::OtherFocusReason);
    return true;
}

void CModifyTitle::OnKillFocusTitle()
{
    CutTooLongTitle();
}

void CModifyTitle::accept()
{
    OnOK();
}

void CModifyTitle::OnOK()
{
    // OK pressed with Enter leaves the focus in the field: check it here too, so that a title
    // longer than a saved file can hold never reaches the report title.
    if (CutTooLongTitle())
        return;
    UpdateData(true);
    QDialog::accept();
}

void RunModifyTitle()
{
    CModifyTitle dialog;
    dialog.m_strTitle = g_strReportTitle;
    if (dialog.DoModal() == IDOK)
        g_strReportTitle = dialog.m_strTitle;
    if (g_hViewWnd)
        g_hViewWnd->update();
}

void CMainFrame::OnPatientTitle()
{
    RunModifyTitle();
}
