// autorun.inf text of any shape: reading it never fails, and the guarded keys stay guarded.
#include "launcher/autorun_inf.h"
#include "launcher/text_routines.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AutorunInf inf(text);
    const AutorunSettings settings = ReadAutorunSettings(inf, "/cd");
    if (settings.clientHeight && !settings.clientWidth)
        std::abort();
    if (settings.left.has_value() != settings.top.has_value())
        std::abort();
    if (!settings.pagePath.isEmpty() && !settings.pagePath.startsWith("/cd\\"))
        std::abort();
    // Whatever the file's code page, what it gives is UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString title = decoder.decode(inf.Value("title"));
    if (decoder.hasError())
        std::abort();
    ParseInfNumber(text);
    UrlDecode(text);
    LastPos("\\", text, true);
    BridgePath(TrimBlanks(text), "/cd");
    return 0;
}
