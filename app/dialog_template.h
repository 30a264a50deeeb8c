// Builds a dialog's controls from a dialog template of the resource handle in force.
#pragma once

#include "app/resource_library.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>

// Creates the widget of one control instead of the default one; returns nullptr to keep the
// default. The widget is made a child of parent; the builder names it, places it and sets its text
// only when the factory did not (objectName, accessibleDescription and geometry are always set).
using DialogControlFactory = std::function<QWidget*(const DialogControl& control, QWidget* parent)>;

// The dialog font of a template: "MS Shell Dlg" and "Microsoft Sans Serif" are drawn with
// Liberation Sans at the template's point size.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// Dialog units to pixels of a font: x * avgCharWidth / 4, y * charHeight / 8.
QRect DialogUnitsToPixels(const QRect& dialogUnits, const QFont& font);
QSize DialogUnitsToPixels(const QSize& dialogUnits, const QFont& font);

// Builds the dialog from template templateId of the resource handle in force: caption, font, fixed
// size and one child widget per control (objectName and accessibleDescription = its id in decimal;
// every edit gets the static text before it as its buddy label). Returns false, leaving the dialog
// untouched, when the template is missing: the dialog then does not open.
bool BuildDialogFromTemplate(QDialog* dialog, int templateId, const DialogControlFactory& factory = {});
bool BuildDialogFromTemplate(
    QDialog* dialog, const DialogTemplate& dialogTemplate, const DialogControlFactory& factory = {});

// Spin arrows without a buddy window (control class "UpDown"): each click is reported as the
// change of position an up-down of the default range (100 down to 0) proposes: -1 for the up
// arrow, +1 for the down arrow. The control changes nothing by itself; the dialog does.
class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr);

    void ClickUp() { emit deltaPos(-1); }
    void ClickDown() { emit deltaPos(+1); }

signals:
    void deltaPos(int delta);
};

// Control ids of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Connects button IDOK to accept() and IDCANCEL to reject(), for dialogs without handlers of their own.
void ConnectStandardButtons(QDialog* dialog);

// The control of a built dialog by id (nullptr when there is none).
QWidget* GetDlgItem(QWidget* dialog, int id);

template <class Widget> Widget* GetDlgItemAs(QWidget* dialog, int id)
{
    return qobject_cast<Widget*>(GetDlgItem(dialog, id));
}

// Text of a control: the text of a label, button, edit or the current text of a combo box.
QString GetDlgItemText(QWidget* dialog, int id);
void SetDlgItemText(QWidget* dialog, int id, const QString& text);
