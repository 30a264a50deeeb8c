#include "platform/codepage.h"

#include <QList>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

// The UTF-32LE and UTF-16LE buffers below are the host's own strings.
static_assert(std::endian::native == std::endian::little);

namespace platform {
namespace {

constexpr int kChineseLcid = 2052;
std::atomic<int> g_currentCodePage { kCodePageWestern };

// The five bytes code page 1252 leaves undefined; Windows maps them to the C1 controls of the same
// number in both directions, glibc's table rejects them.
bool IsWesternGap(char32_t c)
{
    return c == 0x81 || c == 0x8d || c == 0x8f || c == 0x90 || c == 0x9d;
}

const char* IconvName(int codePage)
{
    return codePage == kCodePageChinese ? "CP936" : "CP1252";
}

class Iconv {
public:
    Iconv(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~Iconv()
    {
        if (valid())
            iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns 0 when done, else the errno that stopped it.
    int Convert(const char** in, std::size_t* inLeft, char** out, std::size_t* outLeft)
    {
        if (iconv(m_handle, const_cast<char**>(in), inLeft, out, outLeft) != static_cast<std::size_t>(-1))
            return 0;
        return errno;
    }

private:
    iconv_t m_handle;
};

// Runs the conversion over input, growing the output as needed. onBad is called with the input
// position when a sequence cannot be converted; it appends a replacement and returns how many
// input bytes to skip (0 ends the conversion).
template <typename OnBad>
std::vector<char> ConvertAll(Iconv& converter, const char* input, std::size_t length, OnBad onBad)
{
    std::vector<char> output(length * 2 + 16);
    std::size_t used = 0;
    const char* in = input;
    std::size_t inLeft = length;
    while (inLeft > 0) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const int error = converter.Convert(&in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (error == 0)
            break;
        if (error == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        const std::size_t skip = onBad(in, inLeft, output, used);
        if (skip == 0 || skip > inLeft)
            break;
        in += skip;
        inLeft -= skip;
    }
    output.resize(used);
    return output;
}

void Append(std::vector<char>& output, std::size_t& used, const void* bytes, std::size_t count)
{
    if (output.size() < used + count)
        output.resize(used + count + 16);
    std::memcpy(output.data() + used, bytes, count);
    used += count;
}

} // namespace

int CodePageForLcid(int lcid)
{
    return lcid == kChineseLcid ? kCodePageChinese : kCodePageWestern;
}

int CurrentCodePage()
{
    return g_currentCodePage.load();
}

void SetCurrentCodePage(int codePage)
{
    g_currentCodePage.store(codePage);
}

QByteArray ToCodePage(const QString& text, int codePage)
{
    // UTF-32 gives every character (a surrogate pair too) one unit, so one "?" stands for one character.
    const QList<uint> characters = text.toUcs4();
    Iconv converter(IconvName(codePage), "UTF-32LE");
    if (!converter.valid())
        return QByteArray(characters.size(), '?');
    const bool western = codePage != kCodePageChinese;
    const std::vector<char> bytes = ConvertAll(converter,
        reinterpret_cast<const char*>(characters.constData()), characters.size() * sizeof(uint),
        [&](const char* in, std::size_t inLeft, std::vector<char>& output, std::size_t& used) {
            if (inLeft < sizeof(uint))
                return std::size_t { 0 };
            uint character = 0;
            std::memcpy(&character, in, sizeof character);
            const char replacement = western && IsWesternGap(character) ? static_cast<char>(character) : '?';
            Append(output, used, &replacement, 1);
            return sizeof(uint);
        });
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromCodePage(const QByteArray& bytes, int codePage)
{
    Iconv converter("UTF-16LE", IconvName(codePage));
    if (!converter.valid())
        return QString(bytes.size(), QLatin1Char('?'));
    const bool western = codePage != kCodePageChinese;
    const std::vector<char> units
        = ConvertAll(converter, bytes.constData(), static_cast<std::size_t>(bytes.size()),
            [&](const char* in, std::size_t, std::vector<char>& output, std::size_t& used) {
                const auto byte = static_cast<unsigned char>(*in);
                const char16_t replacement = western && IsWesternGap(byte) ? char16_t(byte) : u'?';
                Append(output, used, &replacement, sizeof replacement);
                return std::size_t { 1 };
            });
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()),
        static_cast<qsizetype>(units.size() / sizeof(char16_t)));
}

} // namespace platform
