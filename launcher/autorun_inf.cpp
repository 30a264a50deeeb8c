#include "launcher/autorun_inf.h"

#include "launcher/text_routines.h"

#include <QFile>

namespace {

// Larger than any settings file; reading more could exhaust memory.
constexpr qint64 kMaxInfSize = 16 * 1024 * 1024;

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

QList<QByteArray> SplitLines(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    const QByteArray content = nul < 0 ? text : text.left(nul);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] != '\r' && content[i] != '\n')
            continue;
        lines << content.mid(start, i - start);
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < content.size())
        lines << content.mid(start);
    return lines;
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

AutorunInf::AutorunInf(const QByteArray& text)
    : lines_(SplitLines(text))
{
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
    const QString wanted = QString::fromLocal8Bit(name);
    for (const QByteArray& line : lines_) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        if (QString::fromLocal8Bit(line.left(equals)).compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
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
    settings.caption
        = IsBlank(title) ? QString::fromLatin1(kBlankTitleCaption) : QString::fromLocal8Bit(title);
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
