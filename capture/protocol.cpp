#include "capture/protocol.h"

namespace protocol {

QString FormatVersion(const std::array<std::uint8_t, 3>& version)
{
    return QStringLiteral("%1.%2.%3").arg(version[0]).arg(version[1]).arg(version[2]);
}

} // namespace protocol
