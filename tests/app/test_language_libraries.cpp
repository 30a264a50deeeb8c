// The French and Chinese libraries against the English one: every resource the program looks up is
// there with the same ids, sizes, controls, commands and keys; every text is translated, fits the
// control it labels wherever the English text fits, and the button texts the capture dialog
// compares with strings are those strings.
#include "app/dialog_template.h"
#include "app/resource_library.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QProcess>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kDialogIds[] = { 100, 101, 127, 132, 134, 139, 141, 149, 151, 211, 212, 216, 218, 224 };
constexpr int kImageIds[] = { 131, 142, 215 };
constexpr int kIconIds[] = { 128, 227, 228, 229 };

std::unique_ptr<CResourceLibrary> LoadLanguage(int lcid)
{
    return CResourceLibrary::Load(qEnvironmentVariable("TANDREL_PROGRAM_DIR") + QLatin1Char('/')
        + QString::number(lcid) + QLatin1Char('/') + QString::fromLatin1(kResourceLibraryFileName));
}

// The ids of the English string table.
std::vector<int> StringIds()
{
    QFile file(qEnvironmentVariable("TANDREL_SOURCE_DIR") + QStringLiteral("/resources/1033/strings.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<int> ids;
    const QJsonObject strings = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = strings.begin(); it != strings.end(); ++it)
        ids.push_back(it.key().toInt());
    return ids;
}

// The key a menu item shows after its tab ("Ctrl+N", "F1"); empty when what follows the tab names
// no key (the English "About \t(&A)...").
QString ShortcutText(const QString& itemText)
{
    const QString after = itemText.section(QLatin1Char('\t'), 1);
    return QKeySequence(after, QKeySequence::PortableText).toString(QKeySequence::PortableText) == after
        ? after
        : QString();
}

QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The room a control leaves for its text, in pixels.
int TextRoom(const DialogControl& control, const QRect& pixels)
{
    if (control.className == QLatin1String(dlgclass::kButton)) {
        if (control.Has(dlgstyle::kGroupBox))
            return pixels.width() - 16;
        if (control.Has(dlgstyle::kCheckBox) || control.Has(dlgstyle::kRadio)) {
            const QStyle* style = QApplication::style();
            return pixels.width() - style->pixelMetric(QStyle::PM_IndicatorWidth)
                - style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        }
        return pixels.width() - 6;
    }
    return pixels.width();
}

// Lines a static text may wrap onto.
int TextLines(const DialogControl& control, const QRect& pixels, const QFontMetrics& metrics)
{
    if (control.className != QLatin1String(dlgclass::kStatic))
        return 1;
    return std::max(1, pixels.height() / metrics.height());
}

bool Labels(const DialogControl& control)
{
    const bool textControl = control.className == QLatin1String(dlgclass::kStatic)
        || control.className == QLatin1String(dlgclass::kButton);
    return textControl && !control.Has(dlgstyle::kBitmap) && !control.text.isEmpty();
}

class LanguageLibrary : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        english = LoadLanguage(1033);
        translated = LoadLanguage(GetParam());
        ASSERT_TRUE(english);
        ASSERT_TRUE(translated) << "no library " << GetParam();
    }
    std::unique_ptr<CResourceLibrary> english;
    std::unique_ptr<CResourceLibrary> translated;
};

TEST_P(LanguageLibrary, EveryStringIsTranslatedWithItsPromptAndTooltipHalves)
{
    // Words that read the same in French: the title, "total", "<<Standard", "Date", "NUM".
    const std::set<int> sameInFrench { 128, 146, 171, 174, 59138 };
    for (int id : StringIds()) {
        const QString source = english->LoadString(id);
        const QString text = translated->LoadString(id);
        EXPECT_FALSE(text.isEmpty()) << "string " << id;
        EXPECT_EQ(text.count(QLatin1Char('\n')), source.count(QLatin1Char('\n'))) << "string " << id;
        if (text == source) {
            EXPECT_TRUE(id == 128 || (GetParam() == 1036 && sameInFrench.count(id))) << "untranslated " << id;
        }
    }
}

TEST_P(LanguageLibrary, MenuKeepsItsCommandsSeparatorsAndShortcuts)
{
    const auto source = english->LoadMenu(resid::IDR_MAINFRAME);
    const auto menu = translated->LoadMenu(resid::IDR_MAINFRAME);
    ASSERT_TRUE(source);
    ASSERT_TRUE(menu);
    std::function<void(const std::vector<MenuItem>&, const std::vector<MenuItem>&)> compare
        = [&](const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
              ASSERT_EQ(a.size(), b.size());
              for (std::size_t i = 0; i < a.size(); ++i) {
                  EXPECT_EQ(a[i].commandId, b[i].commandId);
                  EXPECT_EQ(a[i].separator, b[i].separator);
                  EXPECT_EQ(a[i].popup, b[i].popup);
                  EXPECT_EQ(ShortcutText(a[i].text), ShortcutText(b[i].text)) << b[i].text.toStdString();
                  EXPECT_EQ(a[i].text.isEmpty(), b[i].text.isEmpty());
                  compare(a[i].children, b[i].children);
              }
          };
    compare(source->items, menu->items);
    EXPECT_NE(source->items.front().text, menu->items.front().text);
}

TEST_P(LanguageLibrary, KeysToolbarBitmapsAndIconsAreTheEnglishOnes)
{
    for (ResourceType type : { ResourceType::Accelerator, ResourceType::Toolbar })
        EXPECT_EQ(translated->RawResource(type, resid::IDR_MAINFRAME),
            english->RawResource(type, resid::IDR_MAINFRAME));
    for (int id : kImageIds)
        EXPECT_FALSE(translated->LoadBitmap(id).isNull()) << "bitmap " << id;
    for (int id : kIconIds)
        EXPECT_FALSE(translated->LoadIconImage(id).isNull()) << "icon " << id;
}

TEST_P(LanguageLibrary, DialogsKeepIdsSizesAndControlsAndTheirTextsFit)
{
    for (int dialogId : kDialogIds) {
        SCOPED_TRACE(dialogId);
        const auto source = english->LoadDialog(dialogId);
        const auto dialog = translated->LoadDialog(dialogId);
        ASSERT_TRUE(source);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->cx, source->cx);
        EXPECT_EQ(dialog->cy, source->cy);
        EXPECT_EQ(dialog->style, source->style);
        EXPECT_EQ(dialog->fontName, source->fontName);
        EXPECT_EQ(dialog->fontPointSize, source->fontPointSize);
        EXPECT_EQ(dialog->caption.isEmpty(), source->caption.isEmpty());
        ASSERT_EQ(dialog->controls.size(), source->controls.size());
        const QFont font = DialogFont(*dialog);
        const QFontMetrics metrics(font);
        for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
            const DialogControl& a = source->controls[i];
            const DialogControl& b = dialog->controls[i];
            SCOPED_TRACE(b.text.toStdString());
            EXPECT_EQ(b.id, a.id);
            EXPECT_EQ(b.className, a.className);
            EXPECT_EQ(QRect(b.x, b.y, b.cx, b.cy), QRect(a.x, a.y, a.cx, a.cy));
            EXPECT_EQ(b.style, a.style);
            EXPECT_EQ(b.limit, a.limit);
            if (!Labels(b))
                continue;
            const QRect pixels = DialogUnitsToPixels(QRect(b.x, b.y, b.cx, b.cy), font);
            const int room = TextRoom(b, pixels) * TextLines(b, pixels, metrics);
            const int englishWidth = metrics.horizontalAdvance(WithoutMnemonic(a.text));
            const int width = metrics.horizontalAdvance(WithoutMnemonic(b.text));
            EXPECT_LE(width, std::max(room, englishWidth)) << "room " << room;
        }
    }
}

TEST_P(LanguageLibrary, CaptureButtonsCarryTheStringsTheDialogComparesWith)
{
    const auto dialog = translated->LoadDialog(127);
    ASSERT_TRUE(dialog);
    const struct {
        int controlId;
        int stringId;
    } pairs[] = { { 1002, 130 }, { 4, 172 } };
    for (const auto& pair : pairs) {
        const DialogControl* control = dialog->FindControl(pair.controlId);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text, translated->LoadString(pair.stringId));
    }
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The manual opened by the user manual command sits beside the library, in its language; Chinese
// is set in the simplified Han glyphs, not in the Japanese forms a font fallback may take.
TEST(LanguageManual, EachLanguageHasItsOwnManual)
{
    const QString folder = qEnvironmentVariable("TANDREL_PROGRAM_DIR") + QLatin1Char('/');
    const QString french = RunTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-l"), QStringLiteral("1"), folder + QStringLiteral("1036/Manual.pdf"),
            QStringLiteral("-") });
    EXPECT_TRUE(french.startsWith(QStringLiteral("Manuel d'utilisation de Tandrel")))
        << french.left(80).toStdString();
    const QString chineseFonts
        = RunTool(QStringLiteral("pdffonts"), { folder + QStringLiteral("2052/Manual.pdf") });
    EXPECT_TRUE(chineseFonts.contains(QStringLiteral("CJKsc"))) << chineseFonts.toStdString();
    EXPECT_FALSE(chineseFonts.contains(QStringLiteral("CJKjp"))) << chineseFonts.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageLibrary, testing::Values(1036, 2052));

} // namespace
