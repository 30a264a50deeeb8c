#include "app/language_dialog.h"

#include "app/dialog_template.h"
#include "app/document.h"
#include "app/main_frame.h"
#include "app/mdi_client.h"
#include "app/resource_library.h"
#include "app/settings_store.h"
#include "app/tandrel_app.h"
#include "platform/locale_map.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiSubWindow>
#include <array>
#include <filesystem>
#include <memory>

namespace {

struct LcidLocale {
    int lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The LCIDs of the languages a library may be made for; the three shipped ones are named below.
constexpr std::array kKnownLcids {
    LcidLocale { 1025, QLocale::Arabic, QLocale::SaudiArabia },
    LcidLocale { 1028, QLocale::Chinese, QLocale::Taiwan },
    LcidLocale { 1029, QLocale::Czech, QLocale::CzechRepublic },
    LcidLocale { 1030, QLocale::Danish, QLocale::Denmark },
    LcidLocale { 1031, QLocale::German, QLocale::Germany },
    LcidLocale { 1032, QLocale::Greek, QLocale::Greece },
    LcidLocale { 1033, QLocale::English, QLocale::UnitedStates },
    LcidLocale { 1034, QLocale::Spanish, QLocale::Spain },
    LcidLocale { 1035, QLocale::Finnish, QLocale::Finland },
    LcidLocale { 1036, QLocale::French, QLocale::France },
    LcidLocale { 1037, QLocale::Hebrew, QLocale::Israel },
    LcidLocale { 1038, QLocale::Hungarian, QLocale::Hungary },
    LcidLocale { 1040, QLocale::Italian, QLocale::Italy },
    LcidLocale { 1041, QLocale::Japanese, QLocale::Japan },
    LcidLocale { 1042, QLocale::Korean, QLocale::SouthKorea },
    LcidLocale { 1043, QLocale::Dutch, QLocale::Netherlands },
    LcidLocale { 1044, QLocale::NorwegianBokmal, QLocale::Norway },
    LcidLocale { 1045, QLocale::Polish, QLocale::Poland },
    LcidLocale { 1046, QLocale::Portuguese, QLocale::Brazil },
    LcidLocale { 1048, QLocale::Romanian, QLocale::Romania },
    LcidLocale { 1049, QLocale::Russian, QLocale::Russia },
    LcidLocale { 1051, QLocale::Slovak, QLocale::Slovakia },
    LcidLocale { 1053, QLocale::Swedish, QLocale::Sweden },
    LcidLocale { 1054, QLocale::Thai, QLocale::Thailand },
    LcidLocale { 1055, QLocale::Turkish, QLocale::Turkey },
    LcidLocale { 1057, QLocale::Indonesian, QLocale::Indonesia },
    LcidLocale { 1058, QLocale::Ukrainian, QLocale::Ukraine },
    LcidLocale { 1066, QLocale::Vietnamese, QLocale::Vietnam },
    LcidLocale { 1081, QLocale::Hindi, QLocale::India },
    LcidLocale { 2052, QLocale::Chinese, QLocale::China },
    LcidLocale { 2057, QLocale::English, QLocale::UnitedKingdom },
    LcidLocale { 2070, QLocale::Portuguese, QLocale::Portugal },
    LcidLocale { 3076, QLocale::Chinese, QLocale::HongKong },
    LcidLocale { 3082, QLocale::Spanish, QLocale::Spain },
    LcidLocale { 3084, QLocale::French, QLocale::Canada },
};

QString LanguageLibraryPath(int lcid)
{
    return theApp.ProgramFolder() + QString::number(lcid) + QLatin1Char('/')
        + QString::fromLatin1(kResourceLibraryFileName);
}

// The library at path, or the one in force when path names the same file (through a link too):
// the loader maps a file once, and freeing a second copy of it would unmap the copy in force.
std::shared_ptr<const CResourceLibrary> LoadLanguageLibrary(
    const QString& path, const std::shared_ptr<const CResourceLibrary>& inForce)
{
    if (inForce && !inForce->IsBuiltin()) {
        std::error_code error;
        if (std::filesystem::equivalent(QFile::encodeName(path).toStdString(),
                QFile::encodeName(inForce->Path()).toStdString(), error))
            return inForce;
    }
    return CResourceLibrary::Load(path);
}

// Tooltips and status-bar prompts of the commands, read again from the library in force. A
// toolbar button without a menu item is named by its tooltip, so its name follows.
void ReloadCommandPrompts(CMainFrame* frame)
{
    for (QAction* action : frame->findChildren<QAction*>()) {
        bool isCommand = false;
        const int commandId = action->objectName().toInt(&isCommand);
        if (!isCommand || commandId <= 0)
            continue;
        const QString commandString = LoadStringRes(commandId);
        const bool namedByTooltip = action->text() == action->toolTip();
        action->setStatusTip(CommandPrompt(commandString));
        action->setToolTip(CommandTooltip(commandString));
        if (namedByTooltip)
            action->setText(action->toolTip());
    }
}

// The views of the active child's document are drawn again with the texts of the new library.
void UpdateActiveChildViews(CMainFrame* frame)
{
    CMdiClient* client = frame->GetMdiClient();
    auto* child = client ? qobject_cast<CChildFrame*>(client->activeSubWindow()) : nullptr;
    if (child && child->GetActiveDocument())
        child->GetActiveDocument()->UpdateAllViews();
}

} // namespace

QString NativeLanguageName(int lcid)
{
    switch (lcid) {
    case 1033:
        return QStringLiteral("English");
    case 1036:
        return QStringLiteral("Français");
    case 2052:
        return QStringLiteral("中文(简体)");
    default:
        break;
    }
    for (const LcidLocale& known : kKnownLcids) {
        if (known.lcid == lcid)
            return QLocale(known.language, known.territory).nativeLanguageName();
    }
    return {};
}

CDlgSetLanguage::CDlgSetLanguage(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(this, resid::IDD_SET_LANGUAGE);
    if (!m_bCreated)
        return;
    DoDataExchange(false);
    ConnectStandardButtons(this);
}

CDlgSetLanguage::~CDlgSetLanguage() = default;

int CDlgSetLanguage::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDlgSetLanguage::DoDataExchange(bool save)
{
    if (!save)
        m_comboLanguage = GetDlgItemAs<QComboBox>(this, IDC_LANGUAGE_COMBO);
}

int CDlgSetLanguage::FillLanguageList()
{
    if (!m_comboLanguage)
        return 0;
    const QDir folder(theApp.ProgramFolder());
    if (!folder.exists() || !folder.isReadable())
        return 0;
    const QStringList names
        = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const int lcid = DecimalToInt32(name);
        if (lcid == 0)
            continue;
        const QString nativeName = NativeLanguageName(lcid);
        if (!nativeName.isEmpty())
            m_comboLanguage->addItem(nativeName, lcid);
    }
    return 1;
}

bool CDlgSetLanguage::OnInitDialog()
{
    FillLanguageList();
    if (m_comboLanguage)
        m_comboLanguage->setCurrentIndex(m_comboLanguage->findData(theApp.m_nLcid));
    return true;
}

void CDlgSetLanguage::OnOK()
{
    const int index = m_comboLanguage ? m_comboLanguage->currentIndex() : -1;
    m_nSelectedLcid = index >= 0 ? m_comboLanguage->itemData(index).toInt() : -1;
    QDialog::accept();
}

void CDlgSetLanguage::accept()
{
    OnOK();
}

void CMainFrame::OnSetLanguage()
{
    std::shared_ptr<const CResourceLibrary> previous = theApp.m_hResourceDll;
    int lcid = 0;
    {
        CDlgSetLanguage dialog;
        if (dialog.DoModal() != IDOK)
            return;
        lcid = dialog.m_nSelectedLcid;
    }
    platform::SetLocaleForLcid(lcid);

    std::shared_ptr<const CResourceLibrary> library
        = LoadLanguageLibrary(LanguageLibraryPath(lcid), previous);
    if (!library)
        return;
    theApp.SetResourceLibrary(std::move(library));
    previous.reset();

    UpdateActiveChildViews(this);
    // The one menu bar serves the frame, its children and the documents opened later.
    LoadMenu128();
    ReloadCommandPrompts(this);
    SetStatusIndicators();
    WriteSetting(QStringLiteral("Language"), QString::number(lcid));
    theApp.m_nLcid = lcid;
    SetLanguageButtonImage(lcid);
}
