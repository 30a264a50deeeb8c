// The data channel under the five library functions: one linked recorder at a time.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wistolink {

class Transport {
public:
    virtual ~Transport() = default;
    // False once the far side has gone.
    virtual bool IsLinked() = 0;
    // True when every byte was sent.
    virtual bool Send(const std::uint8_t* data, std::size_t size) = 0;
    // Waits up to waitMs for the first byte, then returns at most maxSize bytes of what arrived.
    virtual std::size_t Receive(std::uint8_t* data, std::size_t maxSize, int waitMs) = 0;
};

// The endpoint of WISTOLINK_ENDPOINT, or empty when it is not set.
QString EndpointPath();

// Links to a pseudo-terminal or a Unix stream socket at path; nothing when that fails.
std::unique_ptr<Transport> OpenEndpoint(const QString& path);

} // namespace wistolink
