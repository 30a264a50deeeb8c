// autorun.inf: the settings file beside the launcher, and what its keys ask of the window.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A number as the launcher reads one: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x"; nothing may follow. Decimal values must fit a
// 32-bit signed integer; hexadecimal ones take 32 bits and wrap into that range.
std::optional<qint32> ParseInfNumber(const QByteArray& text);

// The text of a settings file as UTF-8: kept as it is when it is valid UTF-8, otherwise read as
// Windows-1252, the code page CDs made on Windows write. A byte-order mark stays in the text.
QByteArray SettingsTextAsUtf8(const QByteArray& text);

class AutorunInf {
public:
    // The lines of text (8-bit, ends at a NUL; lines break at CR, LF or CR LF), split once.
    explicit AutorunInf(const QByteArray& text);

    // The file read whole; empty when it cannot be read (a file too large to be a settings
    // file counts as unreadable).
    static std::optional<AutorunInf> Load(const QString& path);

    // The value (UTF-8) after the first "=" of the first line whose name (the text before that
    // "=", blanks included) matches without regard to case; empty when there is none.
    QByteArray Value(const QByteArray& name) const;
    std::optional<qint32> Number(const QByteArray& name) const;
    // On only for the exact text "true".
    bool Switch(const QByteArray& name) const;

private:
    // One line with "=": its case-folded name in names_, its value in text_.
    struct Setting {
        std::uint32_t nameStart, nameLength, valueStart, valueLength;
    };

    QByteArray text_; // UTF-8, up to the first NUL
    QByteArray names_; // the folded names, one after the other
    std::vector<Setting> settings_; // in the order of the lines
};

// The border key: what the window's frame becomes.
enum class BorderStyle { Designed, Sizeable, Single, None, FullScreen };

// What the keys of one autorun.inf ask for, in the order they are applied; the window maps
// this onto itself.
struct AutorunSettings {
    QByteArray bridge; // non-empty: open this and end; nothing below applies
    qint32 task = 0;
    QString caption;
    QByteArray iconPath; // launcher folder + "\" + icon value when it names "autorun.ico"
    std::optional<qint32> clientWidth;
    std::optional<qint32> clientHeight;
    bool winscroll = false;
    BorderStyle border = BorderStyle::Sizeable;
    bool winmax = false;
    bool staytop = false;
    bool center = false;
    std::optional<qint32> left; // set together with top, or neither
    std::optional<qint32> top;
    QByteArray pagePath; // empty: no page
};

inline constexpr char kBlankTitleCaption[] = "Lorvane 2";

AutorunSettings ReadAutorunSettings(const AutorunInf& inf, const QByteArray& launcherFolder);

// The file a bridge value names: "macro:cdrompath" at its start dropped, one backslash put in
// front when missing, joined to the launcher folder.
QByteArray BridgePath(const QByteArray& bridge, const QByteArray& launcherFolder);
