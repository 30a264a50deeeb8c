#include "launcher/autorun_inf.h"

#include "launcher/text_routines.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Larger than any settings file; reading more could exhaust memory.
constexpr qint64 kMaxInfSize = 16 * 1024 * 1024;
// Far above what a file gives (three times its size at most as UTF-8); keeps every offset of a
// text, and of its folded names, within 32 bits.
constexpr qsizetype kMaxTextSize = qsizetype(1) << 30;

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    return value < base ? value : -1;
}

// Windows-1252 at 0x80 to 0x9F; the rest of its upper half is Latin-1. The five bytes the code
// page leaves unassigned become the control characters of the same number, as on Windows.
constexpr char16_t kWindows1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

bool IsValidUtf8(const QByteArray& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

QString FromWindows1252(const QByteArray& text)
{
    QString decoded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        decoded[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return decoded;
}

bool IsAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Names compare without regard to case: each is compared by its case-folded form, appended to
// folded. A byte-order mark is part of the name it stands before.
void AppendFoldedName(QByteArrayView name, QByteArray& folded)
{
    if (!IsAscii(name)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(name);
        folded += decoded.toCaseFolded().toUtf8();
        return;
    }
    for (const char c : name)
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(const QByteArray& text)
{
    return TrimBlanks(text).isEmpty();
}

} // namespace

std::optional<qint32> ParseInfNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    const quint32 bits = static_cast<quint32>(magnitude);
    return static_cast<qint32>(negative ? 0u - bits : bits);
}

QByteArray SettingsTextAsUtf8(const QByteArray& text)
{
    return IsValidUtf8(text) ? text : FromWindows1252(text).toUtf8();
}

AutorunInf::AutorunInf(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    text_ = SettingsTextAsUtf8(text.left(std::min(nul < 0 ? text.size() : nul, kMaxTextSize)));
    const qsizetype size = text_.size();
    const char* data = text_.constData();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView line(data + start, end - start);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0) {
            const qsizetype nameStart = names_.size();
            AppendFoldedName(line.first(equals), names_);
            settings_.push_back({ static_cast<std::uint32_t>(nameStart),
                static_cast<std::uint32_t>(names_.size() - nameStart),
                static_cast<std::uint32_t>(start + equals + 1),
                static_cast<std::uint32_t>(line.size() - equals - 1) });
        }
        start = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
    }
}

std::optional<AutorunInf> AutorunInf::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInfSize)
        return std::nullopt;
    const QByteArray text = file.read(kMaxInfSize + 1);
    if (text.size() > kMaxInfSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return AutorunInf(text);
}

QByteArray AutorunInf::Value(const QByteArray& name) const
{
    QByteArray wanted;
    AppendFoldedName(name, wanted);
    const QByteArrayView names(names_);
    for (const Setting& setting : settings_) {
        if (setting.nameLength == wanted.size()
            && names.sliced(setting.nameStart, setting.nameLength) == wanted)
            return text_.mid(setting.valueStart, setting.valueLength);
    }
    return {};
}

std::optional<qint32> AutorunInf::Number(const QByteArray& name) const
{
    return ParseInfNumber(Value(name));
}

bool AutorunInf::Switch(const QByteArray& name) const
{
    return Value(name) == "true";
}

namespace {

BorderStyle BorderFromNumber(qint32 border)
{
    switch (border) {
    case 0:
        return BorderStyle::Sizeable;
    case 1:
        return BorderStyle::Single;
    case 2:
        return BorderStyle::None;
    case 3:
        return BorderStyle::FullScreen;
    default:
        return BorderStyle::Designed;
    }
}

void ReadSizeAndScroll(const AutorunInf& inf, AutorunSettings& settings)
{
    settings.clientWidth = inf.Number("width");
    if (settings.clientWidth)
        settings.clientHeight = inf.Number("height");
    settings.winscroll = inf.Switch("winscroll");
}

void ReadBorderAndPosition(const AutorunInf& inf, AutorunSettings& settings)
{
    settings.border = BorderFromNumber(inf.Number("border").value_or(0));
    if (settings.border == BorderStyle::Sizeable)
        settings.winmax = inf.Switch("winmax");
    settings.staytop = inf.Switch("staytop");
    if (settings.border == BorderStyle::FullScreen)
        return;
    settings.center = inf.Switch("center");
    if (settings.center)
        return;
    const std::optional<qint32> top = inf.Number("top");
    const std::optional<qint32> left = inf.Number("left");
    if (top && left) {
        settings.top = top;
        settings.left = left;
    }
}

} // namespace

AutorunSettings ReadAutorunSettings(const AutorunInf& inf, const QByteArray& launcherFolder)
{
    AutorunSettings settings;
    settings.bridge = TrimBlanks(inf.Value("bridge"));
    if (!settings.bridge.isEmpty())
        return settings;
    settings.task = inf.Number("task").value_or(0);
    const QByteArray title = inf.Value("title");
    settings.caption = IsBlank(title) ? QString::fromLatin1(kBlankTitleCaption) : QString::fromUtf8(title);
    const QByteArray icon = TrimBlanks(inf.Value("icon"));
    if (icon.contains("autorun.ico"))
        settings.iconPath = launcherFolder + '\\' + icon;
    ReadSizeAndScroll(inf, settings);
    ReadBorderAndPosition(inf, settings);
    settings.pagePath = ResolvePagePath(inf.Value("html"), launcherFolder);
    return settings;
}

QByteArray BridgePath(const QByteArray& bridge, const QByteArray& launcherFolder)
{
    static const QByteArray macroPrefix = "macro:cdrompath";
    QByteArray rest = PosFrom(macroPrefix, bridge, 0, false) == 1 ? bridge.mid(macroPrefix.size()) : bridge;
    if (!rest.startsWith('\\'))
        rest.prepend('\\');
    return launcherFolder + rest;
}
