#include "views/analysis_setup.h"

#include "app/edit_ex.h"
#include "app/message_box.h"
#include "app/resource_library.h"
#include "app/settings_store.h"

#include <QAbstractButton>
#include <limits>

namespace {

struct SetupField {
    int editId;
    int spinId;
    AnalysisSetting setting;
    unsigned int low; // accepted range, bounds included
    unsigned int high;
    int rangeMessageId;
};

constexpr std::array<SetupField, kAnalysisSetupFields> kFields = { {
    { IDC_SATURATIONS_HIGH, IDC_SATURATIONS_HIGH_SPIN, kSaturationsHighSetting, 40, 100, IDS_SPO2_RANGE },
    { IDC_SATURATIONS_LOW, IDC_SATURATIONS_LOW_SPIN, kSaturationsLowSetting, 40, 100, IDS_SPO2_RANGE },
    { IDC_PR_HIGH, IDC_PR_HIGH_SPIN, kPrHighSetting, 15, 300, IDS_PR_RANGE },
    { IDC_PR_LOW, IDC_PR_LOW_SPIN, kPrLowSetting, 15, 300, IDS_PR_RANGE },
    { IDC_DESATURATIONS_EVENT, IDC_DESATURATIONS_EVENT_SPIN, kDesaturationsEventSetting, 1, 20,
        IDS_EVENT_RANGE },
    { IDC_PULSE_EVENT, IDC_PULSE_EVENT_SPIN, kPulseEventSetting, 1, 20, IDS_EVENT_RANGE },
} };

// Indexes into kFields.
enum FieldIndex {
    kSaturationsHighField,
    kSaturationsLowField,
    kPrHighField,
    kPrLowField,
    kDesaturationsEventField,
    kPulseEventField,
};

unsigned int StoredValue(int field)
{
    return ReadAnalysisSetting(kFields[static_cast<std::size_t>(field)].setting);
}

// The unsigned decimal of an edit; a text that holds none leaves the member as it was.
bool ParseUnsigned(const QString& text, unsigned int& value)
{
    bool ok = false;
    const qulonglong parsed = text.trimmed().toULongLong(&ok, 10);
    if (!ok || parsed > std::numeric_limits<unsigned int>::max())
        return false;
    value = static_cast<unsigned int>(parsed);
    return true;
}

} // namespace

int DialogItemInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    const bool negative = i < text.size() && text.at(i) == QLatin1Char('-');
    if (negative)
        ++i;
    if (i == text.size())
        return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

CAnalysisSetup::CAnalysisSetup(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(
        this, IDD_ANALYSIS_SETUP, [this](const DialogControl& control, QWidget* owner) -> QWidget* {
            for (std::size_t field = 0; field < kFields.size(); ++field) {
                if (control.id == kFields[field].editId)
                    return m_editSettings[field] = new CEditEx(owner);
                if (control.id == kFields[field].spinId)
                    return m_spinSettings[field] = new CUpDownCtrl(owner);
            }
            return nullptr;
        });
    for (std::size_t field = 0; field < kFields.size(); ++field)
        m_bCreated = m_bCreated && m_editSettings[field] && m_spinSettings[field];
    if (!m_bCreated)
        return;
    for (int field = 0; field < kAnalysisSetupFields; ++field) {
        const auto index = static_cast<std::size_t>(field);
        connect(m_spinSettings[index], &CUpDownCtrl::deltaPos, this,
            [this, field](int delta) { OnSpinSetting(field, delta); });
        connect(
            m_editSettings[index], &CEditEx::focusLost, this, [this, field] { OnKillFocusSetting(field); });
        connect(
            m_editSettings[index], &QLineEdit::textChanged, this, [this, field] { OnChangeSetting(field); });
    }
    ConnectStandardButtons(this);
}

CAnalysisSetup::~CAnalysisSetup() = default;

int CAnalysisSetup::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

unsigned int& CAnalysisSetup::Member(int field)
{
    switch (field) {
    case kSaturationsHighField:
        return m_nSaturationsHigh;
    case kSaturationsLowField:
        return m_nSaturationsLow;
    case kPrHighField:
        return m_nPrHigh;
    case kPrLowField:
        return m_nPrLow;
    case kDesaturationsEventField:
        return m_nDesaturationsEvent;
    default:
        return m_nPulseEvent;
    }
}

bool CAnalysisSetup::OnInitDialog()
{
    UpdateData(false); // the construction values, as the dialog first shows them
    for (int field = 0; field < kAnalysisSetupFields; ++field)
        Member(field) = StoredValue(field);
    UpdateData(false);
    return true;
}

void CAnalysisSetup::DoDataExchange(bool save)
{
    for (int field = 0; field < kAnalysisSetupFields; ++field) {
        CEditEx* edit = m_editSettings[static_cast<std::size_t>(field)];
        if (save) {
            ParseUnsigned(edit->text(), Member(field));
            continue;
        }
        // Rewriting an edit raises its change check, which may show the members itself.
        const QString text = QString::number(Member(field));
        if (edit->text() != text)
            edit->setText(text);
    }
}

bool CAnalysisSetup::UpdateData(bool save)
{
    DoDataExchange(save);
    return true;
}

void CAnalysisSetup::OnSpinSetting(int field, int delta)
{
    UpdateData(true);
    unsigned int& value = Member(field);
    // The up arrow proposes a negative delta: it raises the value. Unsigned, so 0 lowered wraps
    // to the top and is clamped to the upper bound.
    if (delta < 0)
        ++value;
    else
        --value;
    const SetupField& rule = kFields[static_cast<std::size_t>(field)];
    if (value > rule.high)
        value = rule.high;
    if (value < rule.low)
        value = rule.low;
    UpdateData(false);
}

void CAnalysisSetup::OnKillFocusSetting(int field)
{
    const int value = DialogItemInt(m_editSettings[static_cast<std::size_t>(field)]->text());
    if (value <= 0)
        return; // the change check has already refused it
    const SetupField& rule = kFields[static_cast<std::size_t>(field)];
    if (static_cast<unsigned int>(value) >= rule.low && static_cast<unsigned int>(value) <= rule.high)
        UpdateData(true);
    else
        RefuseField(field);
}

void CAnalysisSetup::OnChangeSetting(int field)
{
    if (DialogItemInt(m_editSettings[static_cast<std::size_t>(field)]->text()) == 0)
        RefuseField(field);
}

void CAnalysisSetup::RefuseField(int field)
{
    TandrelMessageBox(LoadStringRes(kFields[static_cast<std::size_t>(field)].rangeMessageId));
    Member(field) = StoredValue(field);
    UpdateData(false);
}

void CAnalysisSetup::RefusePair(int highField, int lowField, int messageId)
{
    TandrelMessageBox(LoadStringRes(messageId));
    Member(highField) = StoredValue(highField);
    Member(lowField) = StoredValue(lowField);
    UpdateData(false);
}

void CAnalysisSetup::accept()
{
    OnOkClicked();
}

void CAnalysisSetup::OnOkClicked()
{
    // The field being left is checked first, also when OK came from the Enter key.
    auto* focusedEdit = qobject_cast<CEditEx*>(focusWidget());
    const bool focusMoves = isActiveWindow();
    if (auto* ok = GetDlgItemAs<QAbstractButton>(this, IDOK))
        ok->setFocus(Qt::OtherFocusReason);
    // An inactive window moves no focus and so reports no leaving: check the field here.
    if (focusedEdit && !focusMoves) {
        for (int field = 0; field < kAnalysisSetupFields; ++field)
            if (m_editSettings[static_cast<std::size_t>(field)] == focusedEdit)
                OnKillFocusSetting(field);
    }
    UpdateData(true);
    if (!(m_nSaturationsHigh > m_nSaturationsLow))
        RefusePair(kSaturationsHighField, kSaturationsLowField, IDS_SPO2_PAIR);
    if (!(m_nPrHigh > m_nPrLow))
        RefusePair(kPrHighField, kPrLowField, IDS_PR_PAIR);
    for (int field = 0; field < kAnalysisSetupFields; ++field) {
        const QString text = QString::number(static_cast<int>(Member(field)));
        WriteSetting(QString::fromLatin1(kFields[static_cast<std::size_t>(field)].setting.name), text);
    }
    OnOK();
}

void CAnalysisSetup::OnOK()
{
    UpdateData(true);
    QDialog::accept();
}

bool RunAnalysisSetup()
{
    CAnalysisSetup dialog;
    return dialog.DoModal() == IDOK;
}
