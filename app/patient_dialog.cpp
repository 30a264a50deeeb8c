#include "app/patient_dialog.h"

#include "app/dialog_template.h"
#include "app/edit_ex.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/patient_store.h"
#include "app/patient_store_report.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/units.h"
#include "app/view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <algorithm>
#include <array>
#include <optional>

struct CPatientInfo::TextRule {
    CEditEx* CPatientInfo::*edit;
    QString CPatientInfo::*member;
    int limit; // UTF-16 units
    int textId;
};

struct CPatientInfo::NumberRule {
    CEditEx* CPatientInfo::*edit;
    int maxChars;
    int imperialMax; // "UnitSetup" 0
    int metricMax; // "UnitSetup" not 0
    int imperialTextId;
    int metricTextId;
};

namespace {

using TextRule = CPatientInfo::TextRule;
using NumberRule = CPatientInfo::NumberRule;

// The limits keep every text inside its record field (30, 40, 50, 50 and 90 units).
constexpr TextRule kNameRule { &CPatientInfo::m_editName, &CPatientInfo::m_strName, 30, IDS_TEXT_MAX_30 };
constexpr TextRule kPhysicianRule { &CPatientInfo::m_editPhysician, &CPatientInfo::m_strPhysician, 30,
    IDS_TEXT_MAX_30 };
constexpr TextRule kNote1Rule { &CPatientInfo::m_editNote1, &CPatientInfo::m_strNote1, 40, IDS_TEXT_MAX_40 };
constexpr TextRule kNote2Rule { &CPatientInfo::m_editNote2, &CPatientInfo::m_strNote2, 40, IDS_TEXT_MAX_40 };
constexpr TextRule kCommentsRule { &CPatientInfo::m_editComments, &CPatientInfo::m_strComments, 80,
    IDS_TEXT_MAX_80 };
constexpr std::array kTextRules { kNameRule, kPhysicianRule, kNote1Rule, kNote2Rule, kCommentsRule };

constexpr NumberRule kAgeRule { &CPatientInfo::m_editAge, 3, 200, 200, IDS_AGE_RANGE, IDS_AGE_RANGE };
constexpr NumberRule kHeightRule { &CPatientInfo::m_editHeight, 4, 157, 400, IDS_HEIGHT_RANGE_IMPERIAL,
    IDS_HEIGHT_RANGE_METRIC };
constexpr NumberRule kWeightRule { &CPatientInfo::m_editWeight, 5, 2203, 1000, IDS_WEIGHT_RANGE_IMPERIAL,
    IDS_WEIGHT_RANGE_METRIC };
constexpr std::array kNumberRules { kAgeRule, kHeightRule, kWeightRule };

constexpr int kHighestShownId = 127; // the recorder's recording numbers
constexpr int kHighestAge = 200;

// IDs that have a registry value and a g_IdState entry: index ID - 1 within 0..127.
bool IsStorableId(int id)
{
    return id >= 1 && id <= kIdCount;
}

// A number field's text as the data exchange reads it: blanks around an optional sign and
// digits; anything else, or a value beyond the type, holds no number.
std::optional<int> ParseSignedField(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<unsigned int> ParseUnsignedField(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const unsigned int value = trimmed.startsWith(QLatin1Char('-')) ? 0 : trimmed.toUInt(&ok, 10);
    return ok ? std::optional<unsigned int>(value) : std::nullopt;
}

void ShowParsePrompt(QLineEdit* edit, int textId, QWidget* parent)
{
    TandrelMessageBox(LoadStringRes(textId), QMessageBox::Ok, QMessageBox::Warning, parent);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void RedrawView()
{
    if (g_hViewWnd)
        g_hViewWnd->update();
}

void FillFromRecord(CPatientInfo& dialog, const PatientRecord& record)
{
    dialog.m_strId = record.id >= 1 && record.id <= kHighestShownId ? QString::number(record.id) : QString();
    dialog.m_nGender = record.gender;
    dialog.m_nAge = record.age >= 1 && record.age <= kHighestAge ? static_cast<unsigned int>(record.age) : 0;
    dialog.m_strName = FieldText(record.name);
    dialog.m_strPhysician = FieldText(record.physician);
    dialog.m_strNote1 = FieldText(record.note1);
    dialog.m_strNote2 = FieldText(record.note2);
    dialog.m_strComments = FieldText(record.comments);
}

// Rebuilds g_CurPatient from the dialog and stores it under its ID, marking the ID's infoStored only
// when the write succeeded (a failed one is reported); false (after text 169, with nothing written)
// when the ID has no registry value.
bool StoreDialogRecord(const CPatientInfo& dialog)
{
    g_CurPatient = PatientRecord {};
    g_CurPatient.id = DecimalToInt32(dialog.m_strId);
    g_CurPatient.height = static_cast<float>(dialog.m_nHeight);
    g_CurPatient.weight = static_cast<float>(dialog.m_nWeight);
    g_CurPatient.gender = dialog.m_nGender;
    g_CurPatient.age = static_cast<std::int32_t>(dialog.m_nAge);
    SetFieldText(g_CurPatient.name, dialog.m_strName);
    SetFieldText(g_CurPatient.physician, dialog.m_strPhysician);
    SetFieldText(g_CurPatient.note1, dialog.m_strNote1);
    SetFieldText(g_CurPatient.note2, dialog.m_strNote2);
    SetFieldText(g_CurPatient.comments, dialog.m_strComments);
    g_CurPatient.unitSystem = ShownUnitSystem();
    if (!IsStorableId(g_CurPatient.id)) {
        TandrelMessageBox(LoadStringRes(IDS_SAVE_ID_INVALID));
        return false;
    }
    const int index = g_CurPatient.id - 1;
    if (WritePatientRecord(index, g_CurPatient))
        g_IdState[static_cast<std::size_t>(index)].infoStored = 1;
    else
        ReportPatientStoreFailure(kPatientNotStoredText);
    return true;
}

} // namespace

CPatientInfo::CPatientInfo(QWidget* parent)
    : QDialog(parent)
{
    const std::array<std::pair<int, CEditEx**>, 8> checkedEdits { {
        { IDC_PATIENT_AGE, &m_editAge },
        { IDC_PATIENT_HEIGHT, &m_editHeight },
        { IDC_PATIENT_WEIGHT, &m_editWeight },
        { IDC_PATIENT_NAME, &m_editName },
        { IDC_PATIENT_NOTE1, &m_editNote1 },
        { IDC_PATIENT_NOTE2, &m_editNote2 },
        { IDC_PATIENT_PHYSICIAN, &m_editPhysician },
        { IDC_PATIENT_COMMENTS, &m_editComments },
    } };
    m_bCreated
        = BuildDialogFromTemplate(this, IDD_PATIENT_INFO, [&](const DialogControl& control, QWidget* owner) {
              for (const auto& [id, edit] : checkedEdits) {
                  if (control.id == id)
                      return static_cast<QWidget*>(*edit = new CEditEx(owner));
              }
              return static_cast<QWidget*>(nullptr);
          });
    m_comboGender = GetDlgItemAs<QComboBox>(this, IDC_PATIENT_GENDER);
    m_editId = GetDlgItemAs<QLineEdit>(this, IDC_PATIENT_ID);
    auto* deleteButton = GetDlgItemAs<QAbstractButton>(this, IDC_DELETE_INFO);
    const bool allEdits = std::all_of(
        checkedEdits.begin(), checkedEdits.end(), [](const auto& entry) { return *entry.second; });
    if (!m_bCreated || !allEdits || !m_comboGender || !m_editId || !deleteButton) {
        m_bCreated = false;
        return;
    }
    // Every key press of the dialog's widgets passes PreTranslateMessage first, whichever has the focus.
    qApp->installEventFilter(this);
    connect(m_editAge, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusAge);
    connect(m_editName, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusName);
    connect(m_editHeight, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusHeight);
    connect(m_editWeight, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusWeight);
    connect(m_editPhysician, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusPhysician);
    connect(m_editNote1, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusNote1);
    connect(m_editNote2, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusNote2);
    connect(m_editComments, &CEditEx::focusLost, this, &CPatientInfo::OnKillFocusComments);
    connect(deleteButton, &QAbstractButton::clicked, this, &CPatientInfo::OnDeleteInfo);
    ConnectStandardButtons(this);
    // A click on a button leaves the focus in the field: a field check whose message came up
    // while the button was being pressed would otherwise let the click go on and close the
    // dialog over the new input it asks for. Save Info checks the focused field itself.
    for (int id : { IDOK, IDCANCEL, IDC_DELETE_INFO }) {
        if (auto* button = GetDlgItem(this, id))
            button->setFocusPolicy(Qt::TabFocus);
    }
}

CPatientInfo::~CPatientInfo() = default;

int CPatientInfo::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPatientInfo::OnInitDialog()
{
    const int unit = ShownUnitSystem();
    SetDlgItemText(this, IDC_HEIGHT_UNIT, HeightUnitText(unit));
    SetDlgItemText(this, IDC_WEIGHT_UNIT, WeightUnitText(unit));
    m_nHeight = WholeShownValue(ShownHeight(g_CurPatient.height, g_CurPatient.unitSystem, unit));
    m_nWeight = WholeShownValue(ShownWeight(g_CurPatient.weight, g_CurPatient.unitSystem, unit));
    FillGenderList();
    UpdateData(false);
    return true;
}

void CPatientInfo::FillGenderList()
{
    m_comboGender->clear();
    m_comboGender->addItem(LoadStringRes(IDS_MALE));
    m_comboGender->addItem(LoadStringRes(IDS_FEMALE));
}

bool CPatientInfo::DoDataExchange(bool save)
{
    if (!save) {
        m_comboGender->setCurrentIndex(m_nGender == 0 || m_nGender == 1 ? m_nGender : -1);
        m_editId->setText(m_strId);
        m_editAge->setText(QString::number(m_nAge));
        m_editComments->setText(m_strComments);
        m_editHeight->setText(QString::number(m_nHeight));
        m_editName->setText(m_strName);
        m_editNote1->setText(m_strNote1);
        m_editNote2->setText(m_strNote2);
        m_editPhysician->setText(m_strPhysician);
        m_editWeight->setText(QString::number(m_nWeight));
        return true;
    }
    // Read in this order, so that of several fields without a number the first is reported.
    m_nGender = m_comboGender->currentIndex();
    m_strId = m_editId->text();
    const std::optional<unsigned int> age = ParseUnsignedField(m_editAge->text());
    if (!age) {
        ShowParsePrompt(m_editAge, IDS_PARSE_UINT, this);
        return false;
    }
    m_nAge = *age;
    m_strComments = m_editComments->text();
    const std::optional<int> height = ParseSignedField(m_editHeight->text());
    if (!height) {
        ShowParsePrompt(m_editHeight, IDS_PARSE_INT, this);
        return false;
    }
    m_nHeight = *height;
    m_strName = m_editName->text();
    m_strNote1 = m_editNote1->text();
    m_strNote2 = m_editNote2->text();
    m_strPhysician = m_editPhysician->text();
    const std::optional<int> weight = ParseSignedField(m_editWeight->text());
    if (!weight) {
        ShowParsePrompt(m_editWeight, IDS_PARSE_INT, this);
        return false;
    }
    m_nWeight = *weight;
    return true;
}

bool CPatientInfo::UpdateData(bool save)
{
    return DoDataExchange(save);
}

void CPatientInfo::ShowFieldMessage(int textId)
{
    const QScopedValueRollback checking(m_bChecking, true);
    TandrelMessageBox(LoadStringRes(textId), QMessageBox::Ok, QMessageBox::Warning, this);
}

bool CPatientInfo::CheckTextField(const TextRule& rule)
{
    // A message box on the screen has taken the focus from the field: it is no leaving.
    if (m_bChecking)
        return false;
    CEditEx* edit = this->*rule.edit;
    const QString text = edit->text();
    if (text.size() <= rule.limit)
        return false;
    ShowFieldMessage(rule.textId);
    this->*rule.member = LeftWholeUnits(text, rule.limit);
    edit->setText(this->*rule.member);
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void CPatientInfo::ResetNumberField(CEditEx* edit, int textId)
{
    ShowFieldMessage(textId);
    ZeroNumberMember(edit);
    edit->setText(QStringLiteral("0"));
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
}

void CPatientInfo::ZeroNumberMember(const CEditEx* edit)
{
    if (edit == m_editAge)
        m_nAge = 0;
    else if (edit == m_editHeight)
        m_nHeight = 0;
    else if (edit == m_editWeight)
        m_nWeight = 0;
}

bool CPatientInfo::CheckNumberField(const NumberRule& rule, bool emptyIsZero)
{
    if (m_bChecking)
        return false;
    CEditEx* edit = this->*rule.edit;
    const QString text = edit->text();
    // The range and its message follow the unit system in force at this moment.
    const bool metric = IsMetricUnitSystem(ShownUnitSystem());
    const int textId = metric ? rule.metricTextId : rule.imperialTextId;
    if (text.size() > rule.maxChars) {
        ResetNumberField(edit, textId);
        return true;
    }
    if (text.isEmpty()) {
        if (emptyIsZero) {
            ZeroNumberMember(edit);
            edit->setText(QStringLiteral("0"));
        }
        return false;
    }
    const std::int32_t value = DecimalToInt32(text);
    if (value < 0 || value > (metric ? rule.metricMax : rule.imperialMax)) {
        ResetNumberField(edit, textId);
        return true;
    }
    return false;
}

bool CPatientInfo::CheckFocusedField()
{
    const QWidget* focus = focusWidget();
    for (const TextRule& rule : kTextRules) {
        if (focus == this->*rule.edit)
            return CheckTextField(rule);
    }
    for (const NumberRule& rule : kNumberRules) {
        if (focus == this->*rule.edit)
            return CheckNumberField(rule, false);
    }
    return false;
}

void CPatientInfo::OnKillFocusAge()
{
    CheckNumberField(kAgeRule);
}

void CPatientInfo::OnKillFocusName()
{
    CheckTextField(kNameRule);
}

void CPatientInfo::OnKillFocusHeight()
{
    CheckNumberField(kHeightRule);
}

void CPatientInfo::OnKillFocusWeight()
{
    CheckNumberField(kWeightRule);
}

void CPatientInfo::OnKillFocusPhysician()
{
    CheckTextField(kPhysicianRule);
}

void CPatientInfo::OnKillFocusNote1()
{
    CheckTextField(kNote1Rule);
}

void CPatientInfo::OnKillFocusNote2()
{
    CheckTextField(kNote2Rule);
}

void CPatientInfo::OnKillFocusComments()
{
    CheckTextField(kCommentsRule);
}

bool CPatientInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this)
        return PreTranslateMessage(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool CPatientInfo::PreTranslateMessage(QWidget* receiver, const QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    OnOK();
    // The key then goes on as the dialog takes it: on a push button with the focus it presses
    // that button (Cancel then ends the dialog with Cancel); anywhere else it would press the
    // default button, Save Info, which has just run.
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (button && button != GetDlgItem(this, IDOK) && button->isEnabled())
        button->click();
    return true;
}

void CPatientInfo::accept()
{
    OnOK();
}

void CPatientInfo::OnOK()
{
    // Save Info leaves the focus in the field (by the Enter key or a click), so its check has not
    // run: run it here, and keep the dialog open for the new input it asks for.
    if (CheckFocusedField())
        return;
    if (!UpdateData(true))
        return;
    QDialog::accept();
}

void CPatientInfo::OnDeleteInfo()
{
    const auto answer = TandrelMessageBox(LoadStringRes(IDS_CONFIRM_DELETE_INFO),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, this);
    if (answer != QMessageBox::Ok)
        return;
    UpdateData(true); // a field without a number is reported; the deletion goes on
    g_CurPatient = PatientRecord {};
    g_CurPatient.id = DecimalToInt32(m_strId);
    if (!IsStorableId(g_CurPatient.id)) {
        TandrelMessageBox(LoadStringRes(IDS_DELETE_ID_INVALID), QMessageBox::Ok, QMessageBox::Warning, this);
        return;
    }
    if (!WritePatientRecord(g_CurPatient.id - 1, g_CurPatient))
        ReportPatientStoreFailure(kPatientNotDeletedText, this);
    m_nAge = 0;
    m_nHeight = 0;
    m_nWeight = 0;
    m_strComments.clear();
    m_strName.clear();
    m_strNote1.clear();
    m_strNote2.clear();
    m_strPhysician.clear();
    UpdateData(false);
    RedrawView();
}

void RunPatientInfo()
{
    CPatientInfo dialog;
    FillFromRecord(dialog, g_CurPatient);
    if (dialog.DoModal() == IDOK && !StoreDialogRecord(dialog))
        return;
    RedrawView();
}

void CMainFrame::OnPatientInfo()
{
    RunPatientInfo();
}
