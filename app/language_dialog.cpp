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
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTranslator>
#include <filesystem>
#include <memory>

namespace {

struct LcidTag {
    int lcid;
    const char* tag; // BCP 47
};

// The Windows LCIDs of the languages and regions a library folder may be named by. The toolkit
// decides which of them it knows a native name for.
constexpr LcidTag kLcidTags[] = {
    { 0x0401, "ar-SA" },
    { 0x0801, "ar-IQ" },
    { 0x0C01, "ar-EG" },
    { 0x1001, "ar-LY" },
    { 0x1401, "ar-DZ" },
    { 0x1801, "ar-MA" },
    { 0x1C01, "ar-TN" },
    { 0x2001, "ar-OM" },
    { 0x2401, "ar-YE" },
    { 0x2801, "ar-SY" },
    { 0x2C01, "ar-JO" },
    { 0x3001, "ar-LB" },
    { 0x3401, "ar-KW" },
    { 0x3801, "ar-AE" },
    { 0x3C01, "ar-BH" },
    { 0x4001, "ar-QA" },
    { 0x0402, "bg-BG" },
    { 0x0403, "ca-ES" },
    { 0x0803, "ca-ES-valencia" },
    { 0x0404, "zh-TW" },
    { 0x0804, "zh-CN" },
    { 0x0C04, "zh-HK" },
    { 0x1004, "zh-SG" },
    { 0x1404, "zh-MO" },
    { 0x0405, "cs-CZ" },
    { 0x0406, "da-DK" },
    { 0x0407, "de-DE" },
    { 0x0807, "de-CH" },
    { 0x0C07, "de-AT" },
    { 0x1007, "de-LU" },
    { 0x1407, "de-LI" },
    { 0x0408, "el-GR" },
    { 0x0409, "en-US" },
    { 0x0809, "en-GB" },
    { 0x0C09, "en-AU" },
    { 0x1009, "en-CA" },
    { 0x1409, "en-NZ" },
    { 0x1809, "en-IE" },
    { 0x1C09, "en-ZA" },
    { 0x2009, "en-JM" },
    { 0x2409, "en-029" },
    { 0x2809, "en-BZ" },
    { 0x2C09, "en-TT" },
    { 0x3009, "en-ZW" },
    { 0x3409, "en-PH" },
    { 0x3809, "en-ID" },
    { 0x3C09, "en-HK" },
    { 0x4009, "en-IN" },
    { 0x4409, "en-MY" },
    { 0x4809, "en-SG" },
    { 0x4C09, "en-AE" },
    { 0x040A, "es-ES" },
    { 0x080A, "es-MX" },
    { 0x0C0A, "es-ES" },
    { 0x100A, "es-GT" },
    { 0x140A, "es-CR" },
    { 0x180A, "es-PA" },
    { 0x1C0A, "es-DO" },
    { 0x200A, "es-VE" },
    { 0x240A, "es-CO" },
    { 0x280A, "es-PE" },
    { 0x2C0A, "es-AR" },
    { 0x300A, "es-EC" },
    { 0x340A, "es-CL" },
    { 0x380A, "es-UY" },
    { 0x3C0A, "es-PY" },
    { 0x400A, "es-BO" },
    { 0x440A, "es-SV" },
    { 0x480A, "es-HN" },
    { 0x4C0A, "es-NI" },
    { 0x500A, "es-PR" },
    { 0x540A, "es-US" },
    { 0x580A, "es-419" },
    { 0x5C0A, "es-CU" },
    { 0x040B, "fi-FI" },
    { 0x040C, "fr-FR" },
    { 0x080C, "fr-BE" },
    { 0x0C0C, "fr-CA" },
    { 0x100C, "fr-CH" },
    { 0x140C, "fr-LU" },
    { 0x180C, "fr-MC" },
    { 0x1C0C, "fr-029" },
    { 0x200C, "fr-RE" },
    { 0x240C, "fr-CD" },
    { 0x280C, "fr-SN" },
    { 0x2C0C, "fr-CM" },
    { 0x300C, "fr-CI" },
    { 0x340C, "fr-ML" },
    { 0x380C, "fr-MA" },
    { 0x3C0C, "fr-HT" },
    { 0x040D, "he-IL" },
    { 0x040E, "hu-HU" },
    { 0x040F, "is-IS" },
    { 0x0410, "it-IT" },
    { 0x0810, "it-CH" },
    { 0x0411, "ja-JP" },
    { 0x0412, "ko-KR" },
    { 0x0413, "nl-NL" },
    { 0x0813, "nl-BE" },
    { 0x0414, "nb-NO" },
    { 0x0814, "nn-NO" },
    { 0x0415, "pl-PL" },
    { 0x0416, "pt-BR" },
    { 0x0816, "pt-PT" },
    { 0x0417, "rm-CH" },
    { 0x0418, "ro-RO" },
    { 0x0818, "ro-MD" },
    { 0x0419, "ru-RU" },
    { 0x0819, "ru-MD" },
    { 0x041A, "hr-HR" },
    { 0x101A, "hr-BA" },
    { 0x081A, "sr-Latn-CS" },
    { 0x0C1A, "sr-Cyrl-CS" },
    { 0x141A, "bs-Latn-BA" },
    { 0x181A, "sr-Latn-BA" },
    { 0x1C1A, "sr-Cyrl-BA" },
    { 0x201A, "bs-Cyrl-BA" },
    { 0x241A, "sr-Latn-RS" },
    { 0x281A, "sr-Cyrl-RS" },
    { 0x2C1A, "sr-Latn-ME" },
    { 0x301A, "sr-Cyrl-ME" },
    { 0x041B, "sk-SK" },
    { 0x041C, "sq-AL" },
    { 0x041D, "sv-SE" },
    { 0x081D, "sv-FI" },
    { 0x041E, "th-TH" },
    { 0x041F, "tr-TR" },
    { 0x0420, "ur-PK" },
    { 0x0820, "ur-IN" },
    { 0x0421, "id-ID" },
    { 0x0422, "uk-UA" },
    { 0x0423, "be-BY" },
    { 0x0424, "sl-SI" },
    { 0x0425, "et-EE" },
    { 0x0426, "lv-LV" },
    { 0x0427, "lt-LT" },
    { 0x0428, "tg-Cyrl-TJ" },
    { 0x0429, "fa-IR" },
    { 0x042A, "vi-VN" },
    { 0x042B, "hy-AM" },
    { 0x042C, "az-Latn-AZ" },
    { 0x082C, "az-Cyrl-AZ" },
    { 0x042D, "eu-ES" },
    { 0x042E, "hsb-DE" },
    { 0x082E, "dsb-DE" },
    { 0x042F, "mk-MK" },
    { 0x0430, "st-ZA" },
    { 0x0431, "ts-ZA" },
    { 0x0432, "tn-ZA" },
    { 0x0832, "tn-BW" },
    { 0x0433, "ve-ZA" },
    { 0x0434, "xh-ZA" },
    { 0x0435, "zu-ZA" },
    { 0x0436, "af-ZA" },
    { 0x0437, "ka-GE" },
    { 0x0438, "fo-FO" },
    { 0x0439, "hi-IN" },
    { 0x043A, "mt-MT" },
    { 0x043B, "se-NO" },
    { 0x083B, "se-SE" },
    { 0x0C3B, "se-FI" },
    { 0x103B, "smj-NO" },
    { 0x143B, "smj-SE" },
    { 0x183B, "sma-NO" },
    { 0x1C3B, "sma-SE" },
    { 0x203B, "sms-FI" },
    { 0x243B, "smn-FI" },
    { 0x083C, "ga-IE" },
    { 0x043D, "yi-001" },
    { 0x043E, "ms-MY" },
    { 0x083E, "ms-BN" },
    { 0x043F, "kk-KZ" },
    { 0x0440, "ky-KG" },
    { 0x0441, "sw-KE" },
    { 0x0442, "tk-TM" },
    { 0x0443, "uz-Latn-UZ" },
    { 0x0843, "uz-Cyrl-UZ" },
    { 0x0444, "tt-RU" },
    { 0x0445, "bn-IN" },
    { 0x0845, "bn-BD" },
    { 0x0446, "pa-IN" },
    { 0x0846, "pa-Arab-PK" },
    { 0x0447, "gu-IN" },
    { 0x0448, "or-IN" },
    { 0x0449, "ta-IN" },
    { 0x0849, "ta-LK" },
    { 0x044A, "te-IN" },
    { 0x044B, "kn-IN" },
    { 0x044C, "ml-IN" },
    { 0x044D, "as-IN" },
    { 0x044E, "mr-IN" },
    { 0x044F, "sa-IN" },
    { 0x0450, "mn-MN" },
    { 0x0850, "mn-Mong-CN" },
    { 0x0451, "bo-CN" },
    { 0x0452, "cy-GB" },
    { 0x0453, "km-KH" },
    { 0x0454, "lo-LA" },
    { 0x0455, "my-MM" },
    { 0x0456, "gl-ES" },
    { 0x0457, "kok-IN" },
    { 0x0458, "mni-IN" },
    { 0x0459, "sd-Deva-IN" },
    { 0x0859, "sd-Arab-PK" },
    { 0x045A, "syr-SY" },
    { 0x045B, "si-LK" },
    { 0x045C, "chr-Cher-US" },
    { 0x045D, "iu-Cans-CA" },
    { 0x085D, "iu-Latn-CA" },
    { 0x045E, "am-ET" },
    { 0x045F, "tzm-Arab-MA" },
    { 0x085F, "tzm-Latn-DZ" },
    { 0x0460, "ks-Arab" },
    { 0x0860, "ks-Deva-IN" },
    { 0x0461, "ne-NP" },
    { 0x0861, "ne-IN" },
    { 0x0462, "fy-NL" },
    { 0x0463, "ps-AF" },
    { 0x0464, "fil-PH" },
    { 0x0465, "dv-MV" },
    { 0x0466, "bin-NG" },
    { 0x0467, "ff-NG" },
    { 0x0867, "ff-Latn-SN" },
    { 0x0468, "ha-Latn-NG" },
    { 0x0469, "ibb-NG" },
    { 0x046A, "yo-NG" },
    { 0x046B, "quz-BO" },
    { 0x086B, "quz-EC" },
    { 0x0C6B, "quz-PE" },
    { 0x046C, "nso-ZA" },
    { 0x046D, "ba-RU" },
    { 0x046E, "lb-LU" },
    { 0x046F, "kl-GL" },
    { 0x0470, "ig-NG" },
    { 0x0471, "kr-Latn-NG" },
    { 0x0472, "om-ET" },
    { 0x0473, "ti-ET" },
    { 0x0873, "ti-ER" },
    { 0x0474, "gn-PY" },
    { 0x0475, "haw-US" },
    { 0x0476, "la-VA" },
    { 0x0477, "so-SO" },
    { 0x0478, "ii-CN" },
    { 0x0479, "pap-029" },
    { 0x047A, "arn-CL" },
    { 0x047C, "moh-CA" },
    { 0x047E, "br-FR" },
    { 0x0480, "ug-CN" },
    { 0x0481, "mi-NZ" },
    { 0x0482, "oc-FR" },
    { 0x0483, "co-FR" },
    { 0x0484, "gsw-FR" },
    { 0x0485, "sah-RU" },
    { 0x0486, "quc-Latn-GT" },
    { 0x0487, "rw-RW" },
    { 0x0488, "wo-SN" },
    { 0x048C, "fa-AF" },
    { 0x0491, "gd-GB" },
    { 0x0492, "ku-Arab-IQ" },
};

// The toolkit's locale of an LCID; the C locale for an LCID the table or the toolkit does not know.
QLocale LocaleForLcid(int lcid)
{
    for (const LcidTag& known : kLcidTags) {
        if (known.lcid == lcid)
            return QLocale(QString::fromLatin1(known.tag));
    }
    return QLocale::c();
}

// "español de España" as a list shows it: "Español de España".
QString CapitalisedAsHeading(const QString& name, const QLocale& locale)
{
    if (name.isEmpty())
        return name;
    const qsizetype first = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return locale.toUpper(name.left(first)) + name.mid(first);
}

// The toolkit's translations in force (print preview, print and file dialogs, standard buttons).
std::unique_ptr<QTranslator>& ToolkitTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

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
    const QLocale locale = LocaleForLcid(lcid);
    if (locale.language() == QLocale::C)
        return {};
    return CapitalisedAsHeading(locale.nativeLanguageName(), locale);
}

bool LoadToolkitTranslations(int lcid)
{
    std::unique_ptr<QTranslator>& inForce = ToolkitTranslator();
    if (inForce) {
        QCoreApplication::removeTranslator(inForce.get());
        inForce.reset();
    }
    const QLocale locale = LocaleForLcid(lcid);
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // The print support, the dialogs and the standard buttons all take their texts from qtbase.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    inForce = std::move(translator);
    return true;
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
    LoadToolkitTranslations(lcid);

    UpdateActiveChildViews(this);
    // The one menu bar serves the frame, its children and the documents opened later.
    LoadMenu128();
    ReloadCommandPrompts(this);
    SetStatusIndicators();
    WriteSetting(QStringLiteral("Language"), QString::number(lcid));
    theApp.m_nLcid = lcid;
    SetLanguageButtonImage(lcid);
}
