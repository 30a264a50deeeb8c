#include "app/roll_step.h"

#include "app/dialog_template.h"
#include "app/edit_ex.h"
#include "app/message_box.h"
#include "app/resource_library.h"
#include "app/settings_store.h"

#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>

CRollStepSpin::CRollStepSpin(QWidget* parent)
    : CUpDownCtrl(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

QToolButton* CRollStepSpin::UpArrow() const
{
    return findChild<QToolButton*>(QStringLiteral("up"), Qt::FindDirectChildrenOnly);
}

QToolButton* CRollStepSpin::DownArrow() const
{
    return findChild<QToolButton*>(QStringLiteral("down"), Qt::FindDirectChildrenOnly);
}

void CRollStepSpin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        ClickUp();
    else if (event->key() == Qt::Key_Down)
        ClickDown();
    else
        CUpDownCtrl::keyPressEvent(event);
}

CSetRollStep::CSetRollStep(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(
        this, IDD_SET_ROLL_STEP, [this](const DialogControl& control, QWidget* owner) {
            if (control.id == IDC_ROLL_STEP)
                return static_cast<QWidget*>(m_editStep = new CEditEx(owner));
            if (control.id == IDC_ROLL_STEP_SPIN)
                return static_cast<QWidget*>(m_spinStep = new CRollStepSpin(owner));
            return static_cast<QWidget*>(nullptr);
        });
    if (!m_bCreated || !m_editStep || !m_spinStep) {
        m_bCreated = false;
        return;
    }
    connect(m_spinStep, &CUpDownCtrl::deltaPos, this, &CSetRollStep::OnSpinStep);
    connect(m_editStep, &QLineEdit::textChanged, this, &CSetRollStep::OnChangeStep);
    connect(m_editStep, &CEditEx::focusLost, this, &CSetRollStep::OnKillFocusStep);
    ConnectStandardButtons(this);
}

CSetRollStep::~CSetRollStep() = default;

int CSetRollStep::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CSetRollStep::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CSetRollStep::DoDataExchange(bool save)
{
    if (!save) {
        m_editStep->setText(QString::number(m_nStep));
        return;
    }
    // The edit holds digits only; an empty one leaves the step as it was.
    const QString text = m_editStep->text();
    if (!text.trimmed().isEmpty())
        m_nStep = static_cast<unsigned int>(std::max(0, DecimalToInt32(text)));
}

bool CSetRollStep::UpdateData(bool save)
{
    DoDataExchange(save);
    return true;
}

void CSetRollStep::OnChangeStep()
{
    if (DecimalToInt32(m_editStep->text()) < 1) {
        m_nStep = 1;
        UpdateData(false);
    }
}

void CSetRollStep::OnSpinStep(int delta)
{
    UpdateData(true);
    if (delta < 0)
        ++m_nStep;
    else
        --m_nStep;
    if (m_nStep >= m_nMaxStep)
        m_nStep = m_nMaxStep;
    if (m_nStep == 0)
        m_nStep = 1;
    UpdateData(false);
}

void CSetRollStep::OnKillFocusStep()
{
    UpdateData(true);
    if (m_editStep->text().isEmpty() || m_nStep == 0) {
        m_nStep = 1;
        UpdateData(false);
    }
}

void CSetRollStep::accept()
{
    OnOK();
}

void CSetRollStep::OnOK()
{
    UpdateData(true);
    QDialog::accept();
}

int RunRollStepDialog(int pageCount, int rollStep)
{
    CSetRollStep dialog;
    dialog.m_nMaxStep = static_cast<unsigned int>(pageCount);
    dialog.m_nStep = static_cast<unsigned int>(rollStep);
    if (dialog.DoModal() != IDOK)
        return rollStep;
    if (dialog.m_nStep > dialog.m_nMaxStep) {
        TandrelMessageBox(LoadStringRes(IDS_ROLL_STEP_RANGE) + QString::asprintf(" %d", pageCount));
        return rollStep;
    }
    return static_cast<int>(dialog.m_nStep);
}
