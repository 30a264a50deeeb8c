#include "app/unit_dialog.h"

#include "app/dialog_template.h"
#include "app/main_frame.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/view.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <array>
#include <optional>

namespace {
const QString kUnitSetup = QStringLiteral("UnitSetup");
constexpr std::array kUnitButtons { IDC_UNIT_IMPERIAL, IDC_UNIT_METRIC };

// A value of neither button checks none, which an exclusive group would refuse.
void SetRadioChecked(QRadioButton* button, bool checked)
{
    QButtonGroup* group = button->group();
    const bool exclusive = group && group->exclusive();
    if (group)
        group->setExclusive(false);
    button->setChecked(checked);
    if (group)
        group->setExclusive(exclusive);
}
} // namespace

CDlgUnitSetup::CDlgUnitSetup(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(this, IDD_UNIT_SETUP);
    if (!m_bCreated)
        return;
    ConnectStandardButtons(this);
}

CDlgUnitSetup::~CDlgUnitSetup() = default;

int CDlgUnitSetup::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDlgUnitSetup::OnInitDialog()
{
    m_nUnit = static_cast<int>(ReadSettingDword(kUnitSetup, 0));
    UpdateData(false);
    return true;
}

void CDlgUnitSetup::DoDataExchange(bool save)
{
    if (save) {
        m_nUnit = -1;
        for (int index = 0; index < static_cast<int>(kUnitButtons.size()); ++index) {
            const auto* button = GetDlgItemAs<QRadioButton>(this, kUnitButtons[index]);
            if (button && button->isChecked())
                m_nUnit = index;
        }
        return;
    }
    for (int index = 0; index < static_cast<int>(kUnitButtons.size()); ++index) {
        if (auto* button = GetDlgItemAs<QRadioButton>(this, kUnitButtons[index]))
            SetRadioChecked(button, index == m_nUnit);
    }
}

bool CDlgUnitSetup::UpdateData(bool save)
{
    DoDataExchange(save);
    return true;
}

void CDlgUnitSetup::accept()
{
    OnOkClicked();
}

void CDlgUnitSetup::OnOkClicked()
{
    UpdateData(true);
    WriteSetting(kUnitSetup, QString::number(m_nUnit));
    QDialog::accept();
}

void RunUnitSetup()
{
    static std::optional<std::uint32_t> s_nPrevUnitSetup;
    if (!s_nPrevUnitSetup)
        s_nPrevUnitSetup = ReadSettingDword(kUnitSetup, 0);
    CDlgUnitSetup dialog;
    dialog.DoModal();
    const std::uint32_t unit = ReadSettingDword(kUnitSetup, 0);
    if (unit != *s_nPrevUnitSetup) {
        if (g_hViewWnd)
            g_hViewWnd->update();
        s_nPrevUnitSetup = unit;
    }
}

void CMainFrame::OnUnitSetup()
{
    RunUnitSetup();
}
