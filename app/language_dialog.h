// The language dialog (template 101, found only in the language libraries) and what the language
// button does with it: the installed languages are the program folder's sub-folders named by an
// LCID; the chosen one's library becomes the resource handle and the menus, status-bar texts and
// the button's flag follow it.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

inline constexpr int IDC_LANGUAGE_COMBO = 1001;

// The native name of a language by LCID, capitalised as a heading ("English", "Français",
// "中文(简体)", "Deutsch", "Italiano", ...); empty for an LCID whose language the toolkit does not
// know.
QString NativeLanguageName(int lcid);

// Replaces the toolkit's own translations (print preview, print and file dialogs, standard buttons)
// by those of the language of lcid. English and languages the toolkit does not know need none: the
// toolkit's texts are English. False when the language's translations are not installed (the
// toolkit then speaks English).
bool LoadToolkitTranslations(int lcid);

class CDlgSetLanguage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSetLanguage(QWidget* parent = nullptr);
    ~CDlgSetLanguage() override;

    // Runs the dialog modally: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // Fills the combo box with the native names of the program folder's LCID sub-folders, each
    // with its LCID as item data. 1 when the folder could be searched, 0 otherwise.
    int FillLanguageList();

    // OK, from its button or the Enter key.
    void accept() override;

    QComboBox* m_comboLanguage = nullptr; // control 1001
    int m_nSelectedLcid = 0; // the chosen item's LCID after OK, -1 for none

protected:
    bool OnInitDialog();
    void DoDataExchange(bool save);
    void OnOK();

private:
    bool m_bCreated = false;
};
