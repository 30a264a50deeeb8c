// The per-language resource library and the process-wide resource handle in force.
//
// A language library is a shared object (1033/TandrelResourceDll.so beside the program) that
// exports a small C interface; the program's own English copy is compiled in. Everything read
// from a library is copied out, so unloading a library never leaves a dangling pointer.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Resource types of the library's C interface.
enum class ResourceType : int {
    String = 1,
    Menu = 2,
    Accelerator = 3,
    Toolbar = 4,
    Dialog = 5,
    Bitmap = 6,
    Icon = 7,
};

// Version of the library's C interface and data layout that this program understands.
inline constexpr int kResourceFormatVersion = 1;

// File name of a language library inside its LCID folder.
inline constexpr const char* kResourceLibraryFileName = "TandrelResourceDll.so";

// Resource ids the program looks up.
namespace resid {
inline constexpr int IDR_MAINFRAME = 128; // menu, accelerators, toolbar, frame title string
inline constexpr int IDB_BACKGROUND = 131; // 100 x 100 tile of the MDI client
inline constexpr int IDB_SPLASH = 142;
inline constexpr int IDB_ABOUT = 215;
inline constexpr int IDI_FLAG_ENGLISH = 227;
inline constexpr int IDI_FLAG_FRENCH = 228;
inline constexpr int IDI_FLAG_CHINESE = 229;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SET_LANGUAGE = 101;
} // namespace resid

// One item of a menu: a popup (with children), a separator or a command.
struct MenuItem {
    QString text; // with "&" mnemonics and "\t" before a shortcut text
    int commandId = 0; // 0 for popups and separators
    bool separator = false;
    bool popup = false;
    std::vector<MenuItem> children; // items of a popup
};

// A menu bar: its top-level popups in order.
struct MenuResource {
    std::vector<MenuItem> items;
};

// One accelerator: a key sequence and the command it sends.
struct AcceleratorEntry {
    QKeySequence keys;
    int commandId = 0;
};

// A toolbar: the command id of each button in order (0 for a separator) and the image strip
// holding one image of buttonWidth x buttonHeight per non-separator button.
struct ToolbarResource {
    int buttonWidth = 16;
    int buttonHeight = 15;
    std::vector<int> buttons;
    QImage strip;

    // The image of the index-th non-separator button (null when the strip is too short).
    QImage ButtonImage(int imageIndex) const;
};

// Style bits of a dialog control; which bits apply depends on the control's class.
namespace dlgstyle {
inline constexpr unsigned int kDisabled = 1u << 0; // created disabled
inline constexpr unsigned int kHidden = 1u << 1; // created hidden
inline constexpr unsigned int kDefault = 1u << 2; // Button: the default push button
inline constexpr unsigned int kCheckBox = 1u << 3; // Button: an auto check box
inline constexpr unsigned int kRadio = 1u << 4; // Button: an auto radio button
inline constexpr unsigned int kGroupBox = 1u << 5; // Button: a group box
inline constexpr unsigned int kGroup = 1u << 6; // starts a new group (radio buttons)
inline constexpr unsigned int kReadOnly = 1u << 7; // Edit
inline constexpr unsigned int kMultiLine = 1u << 8; // Edit
inline constexpr unsigned int kNumber = 1u << 9; // Edit: digits only
inline constexpr unsigned int kPassword = 1u << 10; // Edit
inline constexpr unsigned int kVScroll = 1u << 11; // Edit, ListBox
inline constexpr unsigned int kCenter = 1u << 12; // Static: centred text
inline constexpr unsigned int kRight = 1u << 13; // Static: right-aligned text
inline constexpr unsigned int kBitmap = 1u << 14; // Static: shows the bitmap named by text "#id"
inline constexpr unsigned int kDropDownList = 1u << 15; // ComboBox: not editable
inline constexpr unsigned int kSunken = 1u << 16; // Static: sunken frame
inline constexpr unsigned int kBorder = 1u << 17; // thin frame
inline constexpr unsigned int kSort = 1u << 18; // ListBox, ComboBox: sorted items
inline constexpr unsigned int kTimeFormat = 1u << 19; // DateTime: a time picker (else a date picker)
inline constexpr unsigned int kEtchedLine = 1u << 20; // Static: an etched horizontal line
// Styles of the dialog itself (DialogTemplate::style).
inline constexpr unsigned int kNoTitle = 1u << 24; // a pop-up without title bar or border
} // namespace dlgstyle

// Control classes of dialog templates.
namespace dlgclass {
inline constexpr const char* kButton = "Button";
inline constexpr const char* kEdit = "Edit";
inline constexpr const char* kStatic = "Static";
inline constexpr const char* kComboBox = "ComboBox";
inline constexpr const char* kListBox = "ListBox";
inline constexpr const char* kProgress = "Progress";
inline constexpr const char* kDateTime = "DateTime";
inline constexpr const char* kUpDown = "UpDown"; // spin arrows without a buddy window
} // namespace dlgclass

// One control of a dialog template; geometry in dialog units.
struct DialogControl {
    int id = -1; // -1: a static text without an id of its own
    QString className;
    QString text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    unsigned int style = 0;
    int limit = 0; // Edit: maximum length, 0 for none set

    bool Has(unsigned int styleBit) const { return (style & styleBit) != 0; }
};

// A dialog template: caption, font, size in dialog units and controls in tab order.
struct DialogTemplate {
    int id = 0;
    QString caption;
    QString fontName = QStringLiteral("MS Shell Dlg");
    int fontPointSize = 8;
    int cx = 0;
    int cy = 0;
    unsigned int style = 0; // dlgstyle::kNoTitle, kHidden
    std::vector<DialogControl> controls;

    const DialogControl* FindControl(int controlId) const;
};

class CResourceLibrary {
public:
    // Loads the library at an absolute path. nullptr when the path is not absolute, the file is
    // missing or not a library, or its format version is not kResourceFormatVersion.
    static std::unique_ptr<CResourceLibrary> Load(const QString& absolutePath);

    // The program's own English copy (compiled in; lacks dialog 101 and icons 227 to 229).
    static std::shared_ptr<const CResourceLibrary> Builtin();

    ~CResourceLibrary();
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    // Absolute path of the library file; empty for the built-in copy.
    QString Path() const;
    bool IsBuiltin() const;

    // The raw bytes of a resource (copied), or an empty array when it is missing.
    QByteArray RawResource(ResourceType type, int id) const;

    // Typed look-ups; a missing or malformed resource gives empty text, std::nullopt or a null image.
    QString LoadString(int id) const;
    std::optional<MenuResource> LoadMenu(int id) const;
    std::optional<std::vector<AcceleratorEntry>> LoadAccelerators(int id) const;
    std::optional<ToolbarResource> LoadToolbar(int id) const;
    std::optional<DialogTemplate> LoadDialog(int id) const;
    QImage LoadBitmap(int id) const;
    QImage LoadIconImage(int id) const;
    QIcon LoadIcon(int id) const;

private:
    struct Impl;
    explicit CResourceLibrary(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The resource handle in force: the built-in copy until a library is set. Setting nullptr goes back
// to the built-in copy. The handle shares ownership, so a library stays loaded while a caller still
// uses it. Safe to call from any thread.
void SetResourceHandle(std::shared_ptr<const CResourceLibrary> library);
std::shared_ptr<const CResourceLibrary> GetResourceHandle();

// Look-ups in the resource handle in force. Strings, templates and images may be read from any
// thread; icons (QIcon) only on the user-interface thread.
QString LoadStringRes(int id); // empty text when missing
std::optional<MenuResource> LoadMenuRes(int id);
std::optional<std::vector<AcceleratorEntry>> LoadAcceleratorsRes(int id);
std::optional<ToolbarResource> LoadToolbarRes(int id);
std::optional<DialogTemplate> LoadDialogRes(int id);
QImage LoadBitmapRes(int id);
QIcon LoadIconRes(int id);

// The two halves of a command string "prompt\ntooltip": the status-bar prompt and the tooltip.
QString CommandPrompt(const QString& commandString);
QString CommandTooltip(const QString& commandString);
