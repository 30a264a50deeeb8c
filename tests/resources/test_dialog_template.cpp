// Dialogs built from the templates of the resource handle in force.
#include "app/dialog_template.h"
#include "resources/support_resources.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

class DialogTemplateTest : public testing::Test {
protected:
    void SetUp() override { SetResourceHandle(nullptr); }
    void TearDown() override { SetResourceHandle(nullptr); }
};

// The dialog base units computed from the font's letters, as the system does.
QSize BaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

class OwnEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

} // namespace

TEST_F(DialogTemplateTest, ControlsCarryTheirIdsAndNoAccessibleName)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 127));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Data Capture"));
    for (int id : { 1002, 1005, 32804, 1043, 2, 4, 1003, 1004, 1035, 1037 }) {
        QWidget* control = GetDlgItem(&dialog, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(control->objectName(), QString::number(id));
        EXPECT_EQ(control->accessibleDescription(), QString::number(id));
        EXPECT_TRUE(control->accessibleName().isEmpty()) << id;
    }
    EXPECT_EQ(GetDlgItem(&dialog, 9999), nullptr);
    EXPECT_NE(GetDlgItemAs<QListWidget>(&dialog, 1003), nullptr);
    EXPECT_NE(GetDlgItemAs<QProgressBar>(&dialog, 1004), nullptr);
    EXPECT_EQ(GetDlgItemText(&dialog, 1002), QStringLiteral("Start"));
}

TEST_F(DialogTemplateTest, GeometryIsConvertedFromDialogUnits)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 127));
    const QSize units = BaseUnits(dialog.font());
    ASSERT_GT(units.width(), 2);
    ASSERT_GT(units.height(), 8);
    EXPECT_EQ(dialog.font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(dialog.size(), QSize(279 * units.width() / 4, 263 * units.height() / 8));
    const QRect start = GetDlgItem(&dialog, 1002)->geometry();
    EXPECT_EQ(start,
        QRect(7 * units.width() / 4, 170 * units.height() / 8, 46 * units.width() / 4,
            14 * units.height() / 8));
    const QRect cancel = GetDlgItem(&dialog, 2)->geometry();
    EXPECT_EQ(cancel.x(), 226 * units.width() / 4);
    EXPECT_EQ(DialogUnitsToPixels(QRect(4, 8, 4, 8), dialog.font()),
        QRect(QPoint(units.width(), units.height()), units));
}

TEST_F(DialogTemplateTest, EveryEditOfThePatientDialogIsNamedByItsLabel)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 132));
    const std::pair<int, const char*> cases[] = {
        { 1005, "ID Number" },
        { 1007, "Gender" },
        { 1008, "Age" },
        { 1006, "Name" },
        { 1012, "Height" },
        { 1013, "Weight" },
        { 1014, "Physician" },
        { 1009, "Note 1" },
        { 1010, "Note 2" },
        { 1011, "Comments" },
    };
    QMap<QWidget*, QString> labelOf;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy())
            labelOf[label->buddy()] = label->text();
    }
    for (const auto& [id, text] : cases)
        EXPECT_EQ(labelOf.value(GetDlgItem(&dialog, id)), QString::fromUtf8(text)) << id;
    // The unit texts are statics with ids of their own, not labels.
    EXPECT_EQ(GetDlgItemText(&dialog, 1041), QStringLiteral("in"));
    EXPECT_EQ(GetDlgItemAs<QLabel>(&dialog, 1041)->buddy(), nullptr);
    EXPECT_TRUE(GetDlgItemAs<QLineEdit>(&dialog, 1005)->isReadOnly());
    EXPECT_TRUE(GetDlgItemAs<QPushButton>(&dialog, 1)->isDefault());
    EXPECT_EQ(GetDlgItemText(&dialog, 1), QStringLiteral("Save Info"));
}

TEST_F(DialogTemplateTest, DigitsOnlyEditsRefuseOtherTypedCharacters)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 132));
    auto* age = GetDlgItemAs<QLineEdit>(&dialog, 1008);
    auto* name = GetDlgItemAs<QLineEdit>(&dialog, 1006);
    ASSERT_TRUE(age && name);
    QTest::keyClicks(age, QStringLiteral("4a2"));
    QTest::keyClicks(name, QStringLiteral("Ann 2"));
    EXPECT_EQ(age->text(), QStringLiteral("42"));
    EXPECT_EQ(name->text(), QStringLiteral("Ann 2"));
}

TEST_F(DialogTemplateTest, StylesOfTheTemplateReachTheControls)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 127));
    dialog.show();
    EXPECT_FALSE(GetDlgItem(&dialog, 1005)->isEnabled()); // Stop
    EXPECT_FALSE(GetDlgItem(&dialog, 4)->isVisible()); // Extend
    EXPECT_FALSE(GetDlgItem(&dialog, 4)->isEnabled());
    EXPECT_TRUE(GetDlgItem(&dialog, 1002)->isVisible());

    // The port combo sorts what it is given; it is a drop-down list without an edit field.
    auto* ports = GetDlgItemAs<QComboBox>(&dialog, 1037);
    ASSERT_NE(ports, nullptr);
    EXPECT_FALSE(ports->isEditable());
    ports->addItem(QStringLiteral("ttyUSB1"));
    ports->addItem(QStringLiteral("rfcomm0"));
    ports->addItem(QStringLiteral("ttyACM0"));
    EXPECT_EQ(ports->itemText(0), QStringLiteral("rfcomm0"));
    EXPECT_EQ(ports->itemText(2), QStringLiteral("ttyUSB1"));
}

TEST_F(DialogTemplateTest, RadioButtonsOfOneGroupExcludeEachOther)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 151));
    auto* britain = GetDlgItemAs<QRadioButton>(&dialog, 1039);
    auto* metric = GetDlgItemAs<QRadioButton>(&dialog, 1040);
    ASSERT_TRUE(britain && metric);
    EXPECT_FALSE(britain->isChecked() || metric->isChecked()); // none checked until the dialog says
    britain->setChecked(true);
    metric->click();
    EXPECT_TRUE(metric->isChecked());
    EXPECT_FALSE(britain->isChecked());
    EXPECT_NE(dialog.findChild<QGroupBox*>(), nullptr);
}

TEST_F(DialogTemplateTest, ADialogCreatesItsOwnControlClass)
{
    QDialog dialog;
    OwnEdit* created = nullptr;
    const DialogControlFactory factory = [&](const DialogControl& control, QWidget* parent) -> QWidget* {
        if (control.id != 1016)
            return nullptr;
        created = new OwnEdit(parent);
        return created;
    };
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 224, factory));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetDlgItem(&dialog, 1016), created);
    EXPECT_EQ(created->accessibleDescription(), QStringLiteral("1016"));
    EXPECT_FALSE(created->geometry().isEmpty());
    EXPECT_NE(created->validator(), nullptr); // digits only, also for the dialog's own class
    QLabel* label = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
        if (candidate->buddy() == created)
            label = candidate;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Roll Step :"));
}

TEST_F(DialogTemplateTest, UpDownReportsTheChangeItsArrowsPropose)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 224));
    auto* spin = GetDlgItemAs<CUpDownCtrl>(&dialog, 1057);
    ASSERT_NE(spin, nullptr);
    QSignalSpy deltas(spin, &CUpDownCtrl::deltaPos);
    dialog.show();
    QTest::mouseClick(spin->findChild<QToolButton*>(QStringLiteral("up")), Qt::LeftButton);
    QTest::mouseClick(spin->findChild<QToolButton*>(QStringLiteral("down")), Qt::LeftButton);
    ASSERT_EQ(deltas.count(), 2);
    EXPECT_EQ(deltas[0][0].toInt(), -1);
    EXPECT_EQ(deltas[1][0].toInt(), +1);
}

TEST_F(DialogTemplateTest, AMissingTemplateLeavesTheDialogUntouched)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("untouched"));
    EXPECT_FALSE(BuildDialogFromTemplate(&dialog, 4711));
    // The language dialog exists only in the language libraries.
    EXPECT_FALSE(BuildDialogFromTemplate(&dialog, resid::IDD_SET_LANGUAGE));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("untouched"));
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());

    SetResourceHandle(CResourceLibrary::Load(EnglishLibraryPath()));
    QDialog language;
    ASSERT_TRUE(BuildDialogFromTemplate(&language, resid::IDD_SET_LANGUAGE));
    EXPECT_NE(GetDlgItemAs<QComboBox>(&language, 1001), nullptr);
}

TEST_F(DialogTemplateTest, StandardButtonsEndTheDialog)
{
    const std::pair<int, QDialog::DialogCode> cases[]
        = { { IDOK, QDialog::Accepted }, { IDCANCEL, QDialog::Rejected } };
    for (const auto& [button, code] : cases) {
        QDialog dialog;
        ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 139));
        ConnectStandardButtons(&dialog);
        dialog.setResult(-1);
        dialog.show();
        GetDlgItemAs<QPushButton>(&dialog, button)->click();
        EXPECT_EQ(dialog.result(), code) << button;
    }
}

// Laid out by hand in dialog units: a control placed over its neighbour hides part of it
// (group boxes frame others and are left out; a combo box covers its closed height only).
TEST_F(DialogTemplateTest, NoTwoControlsOfADialogOverlap)
{
    const auto library
        = std::shared_ptr<const CResourceLibrary>(CResourceLibrary::Load(EnglishLibraryPath()));
    ASSERT_NE(library, nullptr);
    constexpr int kClosedComboHeight = 12;
    for (int id : { 100, 101, 127, 132, 134, 139, 141, 149, 151, 211, 212, 216, 218, 224 }) {
        const std::optional<DialogTemplate> dialog = library->LoadDialog(id);
        ASSERT_TRUE(dialog) << id;
        std::vector<std::pair<QRect, const DialogControl*>> placed;
        for (const DialogControl& control : dialog->controls) {
            if (control.Has(dlgstyle::kGroupBox) || control.Has(dlgstyle::kHidden))
                continue;
            const bool combo
                = control.className.compare(QLatin1String(dlgclass::kComboBox), Qt::CaseInsensitive) == 0;
            const QRect rect(control.x, control.y, control.cx,
                combo ? std::min(control.cy, kClosedComboHeight) : control.cy);
            for (const auto& [other, otherControl] : placed)
                EXPECT_FALSE(rect.intersects(other))
                    << "dialog " << id << ": " << control.id << " over " << otherControl->id;
            placed.emplace_back(rect, &control);
        }
    }
}

TEST_F(DialogTemplateTest, TitleBarHasTheCloseBoxOnly)
{
    for (int id : { resid::IDD_ABOUTBOX, 139, 151, 224 }) {
        QDialog dialog;
        ASSERT_TRUE(BuildDialogFromTemplate(&dialog, id));
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_EQ(dialog.windowType(), Qt::Dialog) << id;
        EXPECT_TRUE(flags & Qt::WindowTitleHint) << id;
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << id;
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << id;
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint) << id;
    }
}

TEST_F(DialogTemplateTest, SplashAndAboutShowTheirBitmaps)
{
    QDialog splash;
    ASSERT_TRUE(BuildDialogFromTemplate(&splash, 141));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    auto* picture = splash.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), LoadBitmapRes(resid::IDB_SPLASH).size());

    QDialog about;
    ASSERT_TRUE(BuildDialogFromTemplate(&about, resid::IDD_ABOUTBOX));
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ver 3.2.3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2010-07-21")));
}

TEST_F(DialogTemplateTest, TextsOfEveryKindOfControl)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialogFromTemplate(&dialog, 211));
    auto* type = GetDlgItemAs<QComboBox>(&dialog, 1045);
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isEditable()); // a drop-down with an edit field
    SetDlgItemText(&dialog, 1045, QStringLiteral("All"));
    EXPECT_EQ(GetDlgItemText(&dialog, 1045), QStringLiteral("All"));
    SetDlgItemText(&dialog, 1, QStringLiteral("Erase"));
    EXPECT_EQ(GetDlgItemText(&dialog, 1), QStringLiteral("Erase"));

    QDialog clock;
    ASSERT_TRUE(BuildDialogFromTemplate(&clock, 212));
    auto* date = GetDlgItemAs<QDateEdit>(&clock, 1051);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date(), QDate::currentDate());
    SetDlgItemText(&clock, 1048, QStringLiteral("23"));
    EXPECT_EQ(GetDlgItemText(&clock, 1048), QStringLiteral("23"));
}

TEST_F(DialogTemplateTest, ABrokenTemplateDoesNotOpen)
{
    SetResourceHandle(CResourceLibrary::Load(MalformedLibraryPath()));
    ASSERT_FALSE(GetResourceHandle()->IsBuiltin());
    QDialog broken;
    EXPECT_FALSE(BuildDialogFromTemplate(&broken, 101));
    EXPECT_TRUE(broken.findChildren<QWidget*>().isEmpty());
    QDialog fine;
    ASSERT_TRUE(BuildDialogFromTemplate(&fine, 110));
    EXPECT_EQ(fine.windowTitle(), QStringLiteral("Fine"));
    EXPECT_NE(GetDlgItemAs<QLineEdit>(&fine, 7), nullptr);
}
