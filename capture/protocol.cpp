#include "capture/protocol.h"

#include <algorithm>

namespace protocol {

QString FormatVersion(const std::array<std::uint8_t, 3>& version)
{
    return QStringLiteral("%1.%2.%3").arg(version[0]).arg(version[1]).arg(version[2]);
}

std::size_t StoreReply(ReplyBuffer& buffer, std::span<const std::uint8_t> read)
{
    buffer.fill(0);
    const std::size_t kept = std::min(read.size(), buffer.size());
    std::copy_n(read.begin(), kept, buffer.begin());
    return read.size();
}

std::vector<std::uint8_t> BuildReply(
    std::uint8_t status, std::uint16_t word, std::span<const std::uint8_t> data, std::uint8_t trailer)
{
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
    std::vector<std::uint8_t> reply { kSync0, kSync1, status, static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length & 0xFF) };
    reply.insert(reply.end(), data.begin(), data.begin() + length);
    reply.push_back(trailer);
    return reply;
}

} // namespace protocol
