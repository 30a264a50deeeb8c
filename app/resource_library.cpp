#include "app/resource_library.h"

#include "platform/shared_library.h"
#include "resources/builtin_resources.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <mutex>

namespace {

using FormatVersionFn = int (*)();
using FindResourceFn = const unsigned char* (*)(int, int, unsigned int*);

// No resource of ours comes near this; a larger size is a broken library.
constexpr unsigned int kMaxResourceSize = 64u * 1024u * 1024u;

std::optional<QJsonDocument> ParseJson(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QJsonParseError error {};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

int JsonInt(const QJsonValue& value, int fallback = 0)
{
    if (!value.isDouble())
        return fallback;
    return value.toInt(fallback);
}

std::optional<MenuItem> ParseMenuItem(const QJsonObject& object);

std::optional<std::vector<MenuItem>> ParseMenuItems(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<MenuItem> items;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        std::optional<MenuItem> item = ParseMenuItem(entry.toObject());
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

std::optional<MenuItem> ParseMenuItem(const QJsonObject& object)
{
    MenuItem item;
    if (object.value(QStringLiteral("separator")).toBool()) {
        item.separator = true;
        return item;
    }
    if (object.contains(QStringLiteral("popup"))) {
        item.popup = true;
        item.text = object.value(QStringLiteral("popup")).toString();
        std::optional<std::vector<MenuItem>> children = ParseMenuItems(object.value(QStringLiteral("items")));
        if (!children)
            return std::nullopt;
        item.children = std::move(*children);
        return item;
    }
    item.text = object.value(QStringLiteral("text")).toString();
    item.commandId = JsonInt(object.value(QStringLiteral("id")));
    if (item.commandId <= 0 || item.commandId > 0xFFFF)
        return std::nullopt;
    return item;
}

unsigned int StyleBit(const QString& name)
{
    static const std::pair<const char*, unsigned int> kNames[] = {
        { "disabled", dlgstyle::kDisabled },
        { "hidden", dlgstyle::kHidden },
        { "default", dlgstyle::kDefault },
        { "checkbox", dlgstyle::kCheckBox },
        { "radio", dlgstyle::kRadio },
        { "groupbox", dlgstyle::kGroupBox },
        { "group", dlgstyle::kGroup },
        { "readonly", dlgstyle::kReadOnly },
        { "multiline", dlgstyle::kMultiLine },
        { "number", dlgstyle::kNumber },
        { "password", dlgstyle::kPassword },
        { "vscroll", dlgstyle::kVScroll },
        { "center", dlgstyle::kCenter },
        { "right", dlgstyle::kRight },
        { "bitmap", dlgstyle::kBitmap },
        { "dropdownlist", dlgstyle::kDropDownList },
        { "sunken", dlgstyle::kSunken },
        { "border", dlgstyle::kBorder },
        { "sort", dlgstyle::kSort },
        { "time", dlgstyle::kTimeFormat },
        { "etched", dlgstyle::kEtchedLine },
        { "notitle", dlgstyle::kNoTitle },
    };
    for (const auto& [text, bit] : kNames) {
        if (name == QLatin1String(text))
            return bit;
    }
    return 0;
}

unsigned int ParseStyle(const QJsonValue& value)
{
    unsigned int style = 0;
    for (const QJsonValue& entry : value.toArray())
        style |= StyleBit(entry.toString());
    return style;
}

// A rectangle [x, y, cx, cy] in dialog units.
bool ParseRect(const QJsonValue& value, int* x, int* y, int* cx, int* cy)
{
    const QJsonArray rect = value.toArray();
    if (rect.size() != 4)
        return false;
    for (const QJsonValue& part : rect) {
        if (!part.isDouble() || part.toInt(-1) < 0 || part.toInt(-1) > 0x7FFF)
            return false;
    }
    *x = rect[0].toInt();
    *y = rect[1].toInt();
    *cx = rect[2].toInt();
    *cy = rect[3].toInt();
    return true;
}

std::optional<DialogControl> ParseControl(const QJsonObject& object)
{
    DialogControl control;
    control.id = JsonInt(object.value(QStringLiteral("id")), -1);
    control.className = object.value(QStringLiteral("class")).toString();
    control.text = object.value(QStringLiteral("text")).toString();
    control.style = ParseStyle(object.value(QStringLiteral("style")));
    control.limit = JsonInt(object.value(QStringLiteral("limit")));
    if (control.className.isEmpty() || control.id < -1 || control.id > 0xFFFF || control.limit < 0)
        return std::nullopt;
    if (!ParseRect(object.value(QStringLiteral("rect")), &control.x, &control.y, &control.cx, &control.cy))
        return std::nullopt;
    return control;
}

std::optional<DialogTemplate> ParseDialog(int id, const QJsonObject& object)
{
    DialogTemplate dialog;
    dialog.id = id;
    dialog.caption = object.value(QStringLiteral("caption")).toString();
    if (object.contains(QStringLiteral("font")))
        dialog.fontName = object.value(QStringLiteral("font")).toString();
    dialog.fontPointSize = JsonInt(object.value(QStringLiteral("pointSize")), 8);
    dialog.style = ParseStyle(object.value(QStringLiteral("style")));
    const QJsonArray size = object.value(QStringLiteral("size")).toArray();
    if (size.size() != 2 || dialog.fontPointSize <= 0 || dialog.fontPointSize > 72)
        return std::nullopt;
    dialog.cx = size[0].toInt(-1);
    dialog.cy = size[1].toInt(-1);
    if (dialog.cx < 0 || dialog.cy < 0 || dialog.cx > 0x7FFF || dialog.cy > 0x7FFF)
        return std::nullopt;
    for (const QJsonValue& entry : object.value(QStringLiteral("controls")).toArray()) {
        std::optional<DialogControl> control = ParseControl(entry.toObject());
        if (!control)
            return std::nullopt;
        dialog.controls.push_back(std::move(*control));
    }
    return dialog;
}

QImage DecodePng(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes, "PNG");
}

std::mutex g_handleMutex;
std::shared_ptr<const CResourceLibrary> g_handle;

} // namespace

struct CResourceLibrary::Impl {
    QString path;
    // Two libraries of one file (the language chosen again) each keep it mapped until both close.
    platform::SharedLibraryHandle library; // none for the built-in copy
    FindResourceFn find = nullptr;
};

CResourceLibrary::CResourceLibrary(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

CResourceLibrary::~CResourceLibrary() = default;

std::unique_ptr<CResourceLibrary> CResourceLibrary::Load(const QString& absolutePath)
{
    // Only an absolute path to an existing file: never a bare name that the loader would look
    // up along a search path.
    if (absolutePath.isEmpty() || !QDir::isAbsolutePath(absolutePath))
        return nullptr;
    const QFileInfo file(absolutePath);
    if (!file.isFile())
        return nullptr;
    const QString canonical = file.canonicalFilePath();

    auto impl = std::make_unique<Impl>();
    impl->path = file.absoluteFilePath();
    impl->library = platform::OpenSharedLibrary(canonical);
    if (!impl->library)
        return nullptr;

    auto version = reinterpret_cast<FormatVersionFn>(
        platform::SharedLibrarySymbol(impl->library, "TandrelResourceFormatVersion"));
    impl->find = reinterpret_cast<FindResourceFn>(
        platform::SharedLibrarySymbol(impl->library, "TandrelFindResource"));
    if (!version || !impl->find || version() != kResourceFormatVersion)
        return nullptr;
    return std::unique_ptr<CResourceLibrary>(new CResourceLibrary(std::move(impl)));
}

std::shared_ptr<const CResourceLibrary> CResourceLibrary::Builtin()
{
    static const std::shared_ptr<const CResourceLibrary> builtin = [] {
        auto impl = std::make_unique<Impl>();
        impl->find = &TandrelBuiltinFindResource;
        return std::shared_ptr<const CResourceLibrary>(new CResourceLibrary(std::move(impl)));
    }();
    return builtin;
}

QString CResourceLibrary::Path() const
{
    return m_impl->path;
}

bool CResourceLibrary::IsBuiltin() const
{
    return !m_impl->library;
}

QByteArray CResourceLibrary::RawResource(ResourceType type, int id) const
{
    unsigned int size = 0;
    const unsigned char* data = m_impl->find(static_cast<int>(type), id, &size);
    if (!data || size == 0 || size > kMaxResourceSize)
        return {};
    // A deep copy: the bytes must outlive the library.
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString CResourceLibrary::LoadString(int id) const
{
    return QString::fromUtf8(RawResource(ResourceType::String, id));
}

std::optional<MenuResource> CResourceLibrary::LoadMenu(int id) const
{
    std::optional<QJsonDocument> document = ParseJson(RawResource(ResourceType::Menu, id));
    if (!document || !document->isObject())
        return std::nullopt;
    std::optional<std::vector<MenuItem>> items
        = ParseMenuItems(document->object().value(QStringLiteral("items")));
    if (!items)
        return std::nullopt;
    return MenuResource { std::move(*items) };
}

std::optional<std::vector<AcceleratorEntry>> CResourceLibrary::LoadAccelerators(int id) const
{
    std::optional<QJsonDocument> document = ParseJson(RawResource(ResourceType::Accelerator, id));
    if (!document || !document->isArray())
        return std::nullopt;
    std::vector<AcceleratorEntry> entries;
    for (const QJsonValue& value : document->array()) {
        const QJsonObject object = value.toObject();
        AcceleratorEntry entry;
        entry.keys = QKeySequence::fromString(
            object.value(QStringLiteral("key")).toString(), QKeySequence::PortableText);
        entry.commandId = JsonInt(object.value(QStringLiteral("id")));
        if (entry.keys.isEmpty() || entry.commandId <= 0)
            return std::nullopt;
        entries.push_back(entry);
    }
    return entries;
}

std::optional<ToolbarResource> CResourceLibrary::LoadToolbar(int id) const
{
    std::optional<QJsonDocument> document = ParseJson(RawResource(ResourceType::Toolbar, id));
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    ToolbarResource toolbar;
    toolbar.buttonWidth = JsonInt(object.value(QStringLiteral("buttonWidth")), 16);
    toolbar.buttonHeight = JsonInt(object.value(QStringLiteral("buttonHeight")), 15);
    if (toolbar.buttonWidth <= 0 || toolbar.buttonHeight <= 0 || toolbar.buttonWidth > 256
        || toolbar.buttonHeight > 256)
        return std::nullopt;
    for (const QJsonValue& button : object.value(QStringLiteral("buttons")).toArray()) {
        const int command = JsonInt(button, -1);
        if (command < 0 || command > 0xFFFF)
            return std::nullopt;
        toolbar.buttons.push_back(command);
    }
    toolbar.strip = LoadBitmap(JsonInt(object.value(QStringLiteral("bitmap")), id));
    return toolbar;
}

std::optional<DialogTemplate> CResourceLibrary::LoadDialog(int id) const
{
    std::optional<QJsonDocument> document = ParseJson(RawResource(ResourceType::Dialog, id));
    if (!document || !document->isObject())
        return std::nullopt;
    return ParseDialog(id, document->object());
}

QImage CResourceLibrary::LoadBitmap(int id) const
{
    return DecodePng(RawResource(ResourceType::Bitmap, id));
}

QImage CResourceLibrary::LoadIconImage(int id) const
{
    return DecodePng(RawResource(ResourceType::Icon, id));
}

QIcon CResourceLibrary::LoadIcon(int id) const
{
    const QImage image = LoadIconImage(id);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

QImage ToolbarResource::ButtonImage(int imageIndex) const
{
    if (imageIndex < 0 || strip.isNull())
        return {};
    const long long left = static_cast<long long>(imageIndex) * buttonWidth;
    if (left + buttonWidth > strip.width() || buttonHeight > strip.height())
        return {};
    return strip.copy(static_cast<int>(left), 0, buttonWidth, buttonHeight);
}

const DialogControl* DialogTemplate::FindControl(int controlId) const
{
    for (const DialogControl& control : controls) {
        if (control.id == controlId)
            return &control;
    }
    return nullptr;
}

void SetResourceHandle(std::shared_ptr<const CResourceLibrary> library)
{
    std::lock_guard lock(g_handleMutex);
    g_handle = std::move(library);
}

std::shared_ptr<const CResourceLibrary> GetResourceHandle()
{
    {
        std::lock_guard lock(g_handleMutex);
        if (g_handle)
            return g_handle;
    }
    return CResourceLibrary::Builtin();
}

QString LoadStringRes(int id)
{
    return GetResourceHandle()->LoadString(id);
}

std::optional<MenuResource> LoadMenuRes(int id)
{
    return GetResourceHandle()->LoadMenu(id);
}

std::optional<std::vector<AcceleratorEntry>> LoadAcceleratorsRes(int id)
{
    return GetResourceHandle()->LoadAccelerators(id);
}

std::optional<ToolbarResource> LoadToolbarRes(int id)
{
    return GetResourceHandle()->LoadToolbar(id);
}

std::optional<DialogTemplate> LoadDialogRes(int id)
{
    return GetResourceHandle()->LoadDialog(id);
}

QImage LoadBitmapRes(int id)
{
    return GetResourceHandle()->LoadBitmap(id);
}

QIcon LoadIconRes(int id)
{
    return GetResourceHandle()->LoadIcon(id);
}

QString CommandPrompt(const QString& commandString)
{
    const qsizetype newline = commandString.indexOf(QLatin1Char('\n'));
    return newline < 0 ? commandString : commandString.left(newline);
}

QString CommandTooltip(const QString& commandString)
{
    const qsizetype newline = commandString.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : commandString.mid(newline + 1);
}
