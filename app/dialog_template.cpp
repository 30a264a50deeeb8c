#include "app/dialog_template.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dialog base units of a font: the average character width as the system computes it from
// the 52 letters, and the character cell height.
struct BaseUnits {
    int cx = 1;
    int cy = 1;
};

BaseUnits DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    BaseUnits units;
    units.cx = std::max(1, (letters / 26 + 1) / 2);
    units.cy = std::max(1, metrics.height());
    return units;
}

// A dialog's title bar carries its caption and the close box only: the dialogs have a fixed
// size, so there is nothing to minimise, maximise or ask help about.
void SetDialogTitleBar(QDialog* dialog)
{
    Qt::WindowFlags flags = dialog->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
    dialog->setWindowFlags(flags);
}

bool IsClass(const DialogControl& control, const char* className)
{
    return control.className.compare(QLatin1String(className), Qt::CaseInsensitive) == 0;
}

// Controls that an operator fills in, and so are named by the label before them.
bool TakesBuddyLabel(const DialogControl& control)
{
    return IsClass(control, dlgclass::kEdit) || IsClass(control, dlgclass::kComboBox)
        || IsClass(control, dlgclass::kListBox) || IsClass(control, dlgclass::kDateTime);
}

// "#142" names bitmap 142.
int BitmapIdOf(const QString& text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return -1;
    bool ok = false;
    const int id = text.mid(1).toInt(&ok);
    return ok ? id : -1;
}

QWidget* CreateButton(const DialogControl& control, QWidget* parent)
{
    if (control.Has(dlgstyle::kGroupBox))
        return new QGroupBox(control.text, parent);
    if (control.Has(dlgstyle::kCheckBox))
        return new QCheckBox(control.text, parent);
    if (control.Has(dlgstyle::kRadio)) {
        auto* radio = new QRadioButton(control.text, parent);
        radio->setAutoExclusive(false); // grouped by the template's groups instead
        return radio;
    }
    auto* button = new QPushButton(control.text, parent);
    button->setDefault(control.Has(dlgstyle::kDefault));
    return button;
}

QWidget* CreateStatic(const DialogControl& control, QWidget* parent)
{
    if (control.Has(dlgstyle::kEtchedLine)) {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    if (control.Has(dlgstyle::kBitmap)) {
        const QImage image = LoadBitmapRes(BitmapIdOf(control.text));
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(image));
        return label;
    }
    label->setText(control.text);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (control.Has(dlgstyle::kCenter))
        horizontal = Qt::AlignHCenter;
    else if (control.Has(dlgstyle::kRight))
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    if (control.Has(dlgstyle::kSunken) || control.Has(dlgstyle::kBorder))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* CreateEdit(const DialogControl& control, QWidget* parent)
{
    if (control.Has(dlgstyle::kMultiLine)) {
        auto* edit = new QPlainTextEdit(control.text, parent);
        edit->setReadOnly(control.Has(dlgstyle::kReadOnly));
        return edit;
    }
    return new QLineEdit(control.text, parent);
}

// A sorted combo box keeps its items in order as they are added, as the system's does.
void KeepSorted(QComboBox* combo)
{
    QAbstractItemModel* model = combo->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, [model] { model->sort(0); });
}

QWidget* CreateComboBox(const DialogControl& control, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(!control.Has(dlgstyle::kDropDownList));
    if (control.Has(dlgstyle::kSort))
        KeepSorted(combo);
    return combo;
}

QWidget* CreateListBox(const DialogControl& control, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSortingEnabled(control.Has(dlgstyle::kSort));
    list->setVerticalScrollBarPolicy(
        control.Has(dlgstyle::kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setFrameShape(control.Has(dlgstyle::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
    return list;
}

QWidget* CreateProgress(const DialogControl&, QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    return progress;
}

QWidget* CreateDateTime(const DialogControl& control, QWidget* parent)
{
    if (control.Has(dlgstyle::kTimeFormat))
        return new QTimeEdit(QTime::currentTime(), parent);
    auto* date = new QDateEdit(QDate::currentDate(), parent);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return date;
}

QWidget* CreateDefaultControl(const DialogControl& control, QWidget* parent)
{
    if (IsClass(control, dlgclass::kButton))
        return CreateButton(control, parent);
    if (IsClass(control, dlgclass::kStatic))
        return CreateStatic(control, parent);
    if (IsClass(control, dlgclass::kEdit))
        return CreateEdit(control, parent);
    if (IsClass(control, dlgclass::kComboBox))
        return CreateComboBox(control, parent);
    if (IsClass(control, dlgclass::kListBox))
        return CreateListBox(control, parent);
    if (IsClass(control, dlgclass::kProgress))
        return CreateProgress(control, parent);
    if (IsClass(control, dlgclass::kDateTime))
        return CreateDateTime(control, parent);
    if (IsClass(control, dlgclass::kUpDown))
        return new CUpDownCtrl(parent);
    return new QWidget(parent); // a class this program does not know: an empty place holder
}

// Edit styles apply to the default edit and to an edit class a dialog creates itself.
void ApplyEditStyle(const DialogControl& control, QWidget* widget)
{
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit)
        return;
    edit->setReadOnly(control.Has(dlgstyle::kReadOnly));
    edit->setFrame(control.Has(dlgstyle::kBorder));
    if (control.Has(dlgstyle::kPassword))
        edit->setEchoMode(QLineEdit::Password);
    if (control.Has(dlgstyle::kNumber) && !edit->validator()) {
        static const QRegularExpression kDigits(QStringLiteral("[0-9]*"));
        edit->setValidator(new QRegularExpressionValidator(kDigits, edit));
    }
    if (control.limit > 0)
        edit->setMaxLength(control.limit);
}

QString WidgetText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    return widget ? widget->windowTitle() : QString();
}

void SetWidgetText(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    }
}

QRect ControlGeometry(const DialogControl& control, QWidget* widget, const QFont& font)
{
    QRect rect = DialogUnitsToPixels(QRect(control.x, control.y, control.cx, control.cy), font);
    if (auto* label = qobject_cast<QLabel*>(widget); label && control.Has(dlgstyle::kBitmap)) {
        // A bitmap static takes the size of its bitmap.
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull())
            rect.setSize(pixmap.size());
    }
    if (qobject_cast<QComboBox*>(widget)) {
        // The template's height includes the drop-down list; the closed box is one line high.
        rect.setHeight(std::min(rect.height(), widget->sizeHint().height()));
    }
    return rect;
}

// Radio buttons form one exclusive group from a button with the group style up to the next.
class RadioGrouper {
public:
    explicit RadioGrouper(QWidget* dialog)
        : m_dialog(dialog)
    {
    }

    void Add(const DialogControl& control, QWidget* widget)
    {
        auto* radio = qobject_cast<QRadioButton*>(widget);
        if (!radio) {
            m_group = nullptr;
            return;
        }
        if (!m_group || control.Has(dlgstyle::kGroup)) {
            m_group = new QButtonGroup(m_dialog);
            m_group->setExclusive(true);
        }
        m_group->addButton(radio);
    }

private:
    QWidget* m_dialog;
    QButtonGroup* m_group = nullptr;
};

} // namespace

CUpDownCtrl::CUpDownCtrl(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto addArrow = [&](Qt::ArrowType arrow, const char* name) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setObjectName(QLatin1String(name));
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        return button;
    };
    connect(addArrow(Qt::UpArrow, "up"), &QToolButton::clicked, this, &CUpDownCtrl::ClickUp);
    connect(addArrow(Qt::DownArrow, "down"), &QToolButton::clicked, this, &CUpDownCtrl::ClickDown);
}

QFont DialogFont(const DialogTemplate& dialogTemplate)
{
    static const QStringList kSystemDialogFonts
        = { QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
              QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MS Sans Serif") };
    const bool systemFont = dialogTemplate.fontName.isEmpty()
        || kSystemDialogFonts.contains(dialogTemplate.fontName, Qt::CaseInsensitive);
    QFont font(systemFont ? QStringLiteral("Liberation Sans") : dialogTemplate.fontName);
    if (systemFont) // Chinese texts take simplified glyph forms whatever the desktop's language
        font.setFamilies({ QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC") });
    font.setPointSize(dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : 8);
    return font;
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, const QFont& font)
{
    const BaseUnits units = DialogBaseUnits(font);
    return QRect(dialogUnits.x() * units.cx / 4, dialogUnits.y() * units.cy / 8,
        dialogUnits.width() * units.cx / 4, dialogUnits.height() * units.cy / 8);
}

QSize DialogUnitsToPixels(const QSize& dialogUnits, const QFont& font)
{
    return DialogUnitsToPixels(QRect(QPoint(0, 0), dialogUnits), font).size();
}

bool BuildDialogFromTemplate(QDialog* dialog, int templateId, const DialogControlFactory& factory)
{
    const std::optional<DialogTemplate> dialogTemplate = LoadDialogRes(templateId);
    if (!dialogTemplate)
        return false;
    return BuildDialogFromTemplate(dialog, *dialogTemplate, factory);
}

bool BuildDialogFromTemplate(
    QDialog* dialog, const DialogTemplate& dialogTemplate, const DialogControlFactory& factory)
{
    if (!dialog)
        return false;
    const QFont font = DialogFont(dialogTemplate);
    dialog->setWindowTitle(dialogTemplate.caption);
    dialog->setFont(font);
    if (dialogTemplate.style & dlgstyle::kNoTitle)
        dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    else if (dialog->windowType() == Qt::Dialog)
        SetDialogTitleBar(dialog);
    dialog->setFixedSize(DialogUnitsToPixels(QSize(dialogTemplate.cx, dialogTemplate.cy), font));
    dialog->setProperty("templateId", dialogTemplate.id);

    RadioGrouper radios(dialog);
    QLabel* pendingLabel = nullptr; // the last static text not yet naming a control
    for (const DialogControl& control : dialogTemplate.controls) {
        QWidget* widget = factory ? factory(control, dialog) : nullptr;
        const bool ownClass = widget != nullptr;
        if (!widget)
            widget = CreateDefaultControl(control, dialog);
        if (widget->parentWidget() != dialog)
            widget->setParent(dialog);
        if (ownClass && WidgetText(widget).isEmpty() && !control.text.isEmpty())
            SetWidgetText(widget, control.text);

        const QString id = QString::number(control.id);
        widget->setObjectName(id);
        widget->setAccessibleDescription(id);
        widget->setFont(font);
        ApplyEditStyle(control, widget);
        widget->setGeometry(ControlGeometry(control, widget, font));
        widget->setEnabled(!control.Has(dlgstyle::kDisabled));
        if (control.Has(dlgstyle::kHidden))
            widget->hide();
        else if (dialog->isVisible())
            widget->show();
        radios.Add(control, widget);

        auto* label = qobject_cast<QLabel*>(widget);
        if (label && control.id == -1 && !control.Has(dlgstyle::kBitmap) && !control.text.isEmpty()) {
            pendingLabel = label;
        } else if (pendingLabel && TakesBuddyLabel(control)) {
            pendingLabel->setBuddy(widget);
            pendingLabel = nullptr;
        }
    }
    return true;
}

void ConnectStandardButtons(QDialog* dialog)
{
    if (auto* ok = GetDlgItemAs<QAbstractButton>(dialog, IDOK))
        QObject::connect(ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    if (auto* cancel = GetDlgItemAs<QAbstractButton>(dialog, IDCANCEL))
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
}

QWidget* GetDlgItem(QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    const QString name = QString::number(id);
    if (auto* direct = dialog->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
        return direct;
    return dialog->findChild<QWidget*>(name);
}

QString GetDlgItemText(QWidget* dialog, int id)
{
    return WidgetText(GetDlgItem(dialog, id));
}

void SetDlgItemText(QWidget* dialog, int id, const QString& text)
{
    SetWidgetText(GetDlgItem(dialog, id), text);
}
