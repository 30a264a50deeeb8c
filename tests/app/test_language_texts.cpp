// The whole user interface in the language in force, as a French or Chinese user meets it: the
// program's own texts from its libraries, the toolkit's texts (the print preview) from its
// translations, the C locale, and the menus as accessibility tools see them. The program starts
// in French, is switched to Chinese and back to English, with a trend view open all along.
#include "app/document.h"
#include "app/language_dialog.h"
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "test_dialog_driver.h"
#include "test_startup_support.h"
#include "views/view_printing.h"
#include "views/views.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <clocale>
#include <map>

namespace {

enum class Where {
    PreviewTitle, // the print preview's window title
    PreviewToolbar, // the print preview's toolbar buttons
    AccessibleFileMenu, // the File menu's items as an accessibility client reads them
    StatusBar, // the status-bar panes
    CaptureButton, // string 172, the capture dialog's button that shows the manual setup
    AnalysisIndex, // string 196, a row of the analysis page
    CLocale, // the C locale's LC_CTYPE name
};

struct Expected {
    int lcid;
    Where where;
    const char* text;
};

const Expected kTexts[] = {
    { 1036, Where::PreviewTitle, "Aperçu avant impression" },
    { 1036, Where::PreviewToolbar, "Ajuster la largeur" },
    { 1036, Where::PreviewToolbar, "Zoom avant" },
    { 1036, Where::PreviewToolbar, "Page suivante" },
    { 1036, Where::PreviewToolbar, "Mise en page" },
    { 1036, Where::PreviewToolbar, "Imprimer" },
    { 1036, Where::AccessibleFileMenu, "Fermer" },
    { 1036, Where::AccessibleFileMenu, "Aperçu avant impression" },
    { 1036, Where::StatusBar, "DÉFIL" },
    { 1036, Where::CaptureButton, "Étendre >>" },
    { 1036, Where::AnalysisIndex, "Indice (1/h)" },
    { 1036, Where::CLocale, "fr_FR.UTF-8" },

    { 2052, Where::PreviewTitle, "打印预览" },
    { 2052, Where::PreviewToolbar, "适应宽度" },
    { 2052, Where::PreviewToolbar, "放大" },
    { 2052, Where::PreviewToolbar, "下一页" },
    { 2052, Where::PreviewToolbar, "打印设置" },
    { 2052, Where::PreviewToolbar, "打印" },
    { 2052, Where::AccessibleFileMenu, "关闭" },
    { 2052, Where::AccessibleFileMenu, "打印预览" },
    { 2052, Where::StatusBar, "页：            " },
    { 2052, Where::StatusBar, "滚动" },
    { 2052, Where::CaptureButton, "扩展 >>" },
    { 2052, Where::CLocale, "zh_CN.UTF-8" },

    { 1033, Where::PreviewTitle, "Print Preview" },
    { 1033, Where::PreviewToolbar, "Fit width" },
    { 1033, Where::PreviewToolbar, "Zoom in" },
    { 1033, Where::PreviewToolbar, "Next page" },
    { 1033, Where::PreviewToolbar, "Page setup" },
    { 1033, Where::PreviewToolbar, "Print" },
    { 1033, Where::AccessibleFileMenu, "Close" },
    { 1033, Where::AccessibleFileMenu, "PrintPreView" },
    { 1033, Where::StatusBar, "SCRL" },
    { 1033, Where::CaptureButton, "Extend >>" },
    { 1033, Where::CLocale, "en_US.UTF-8" },
};

const char* Name(Where where)
{
    switch (where) {
    case Where::PreviewTitle:
        return "print preview title";
    case Where::PreviewToolbar:
        return "print preview toolbar";
    case Where::AccessibleFileMenu:
        return "File menu to accessibility tools";
    case Where::StatusBar:
        return "status bar";
    case Where::CaptureButton:
        return "capture dialog button";
    case Where::AnalysisIndex:
        return "analysis page row";
    case Where::CLocale:
        return "C locale";
    }
    return "";
}

using Shown = std::map<Where, QStringList>;

// The names of the File menu's items as an accessibility client walks them: only items whose
// interface is valid reach the client.
QStringList AccessibleItems(QMenu* menu)
{
    QStringList names;
    QAccessibleInterface* tree = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    if (!tree)
        return names;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* item = tree->child(i);
        if (item && item->isValid() && item->role() != QAccessible::Separator)
            names << item->text(QAccessible::Name).section(QLatin1Char('\t'), 0, 0);
    }
    return names;
}

class LanguageTextsTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int lcid : { 1033, 1036, 2052 }) {
            const QString folder = program.Path() + QString::number(lcid);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::link(test_support::BuiltProgramFolder() + QStringLiteral("/%1/").arg(lcid)
                    + QString::fromLatin1(kResourceLibraryFileName),
                folder + QLatin1Char('/') + QString::fromLatin1(kResourceLibraryFileName)));
        }
        test_support::SetLanguageSetting(1036);
        LoadRecording(600);
        app = std::make_unique<test_support::StartedApp>(program.Path());
        ASSERT_TRUE(app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(theApp.GetFirstDocTemplate()->OpenDocumentFile(nullptr), nullptr);
        frame->m_nDisplayMode = 1;
        frame->m_bNoData = 0;
    }
    void TearDown() override
    {
        theApp.CloseAllDocuments();
        app.reset();
        ClearRecordingStores();
    }

    static void LoadRecording(int count)
    {
        for (int i = 0; i < count; ++i) {
            SampleRecord& sample = g_Samples[i];
            sample = SampleRecord {};
            sample.id = 1;
            sample.year = 11;
            sample.month = 12;
            sample.day = 12;
            sample.hour = static_cast<std::uint8_t>(23 + i / 3600) % 24;
            sample.minute = static_cast<std::uint8_t>(i / 60 % 60);
            sample.second = static_cast<std::uint8_t>(i % 60);
            sample.spo2 = 97;
            sample.pulseRate = 72;
        }
        g_nSampleCount = count;
    }

    void Choose(int lcid)
    {
        bool opened = false;
        WhenOpen<CDlgSetLanguage>([&](CDlgSetLanguage& dialog) {
            opened = true;
            dialog.m_comboLanguage->setCurrentIndex(dialog.m_comboLanguage->findData(lcid));
            ClickButton(&dialog, IDOK);
        });
        frame->OnCommand(cmd::ID_SET_LANGUAGE);
        ASSERT_TRUE(opened);
        ASSERT_EQ(theApp.m_nLcid, lcid);
    }

    Shown WhatIsShown()
    {
        Shown shown;
        SetPrintPreviewHook([&](QPrintPreviewDialog& dialog) {
            shown[Where::PreviewTitle] << dialog.windowTitle();
            for (const QAction* action : dialog.findChildren<QAction*>())
                shown[Where::PreviewToolbar] << action->text().remove(QLatin1Char('&'));
            return int(QDialog::Rejected);
        });
        frame->OnCommand(cmd::ID_FILE_PRINT_PREVIEW);
        SetPrintPreviewHook({});
        const QList<QAction*> menus = frame->menuBar()->actions();
        shown[Where::AccessibleFileMenu] = AccessibleItems(menus.isEmpty() ? nullptr : menus.front()->menu());
        for (int pane = 0; pane < 5; ++pane)
            shown[Where::StatusBar] << frame->GetStatusPane(pane)->text();
        shown[Where::CaptureButton] << LoadStringRes(172);
        shown[Where::AnalysisIndex] << LoadStringRes(196);
        const char* ctype = std::setlocale(LC_CTYPE, nullptr);
        shown[Where::CLocale] << QString::fromLatin1(ctype ? ctype : "");
        return shown;
    }

    void ExpectTextsOf(int lcid)
    {
        const Shown shown = WhatIsShown();
        for (const Expected& expected : kTexts) {
            if (expected.lcid != lcid)
                continue;
            const QStringList& texts = shown.count(expected.where) ? shown.at(expected.where) : QStringList();
            EXPECT_TRUE(texts.contains(QString::fromUtf8(expected.text)))
                << lcid << ", " << Name(expected.where) << ": no \"" << expected.text << "\" in \""
                << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
        }
    }

    test_support::MessageRecorder messages;
    test_support::ProgramFolder program;
    std::unique_ptr<test_support::StartedApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(LanguageTextsTest, StartedInFrenchThenSwitchedToChineseAndBackToEnglish)
{
    ExpectTextsOf(1036);
    Choose(2052);
    ExpectTextsOf(2052);
    Choose(1033);
    ExpectTextsOf(1033);
}

} // namespace
