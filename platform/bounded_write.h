// A write to a non-blocking descriptor that waits for room, but never longer than its bound.
// Used by the serial port and by the Bluetooth library's test endpoint; header-only, so that the
// program and the library each carry their own copy and the library links nothing of the program.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// True when all size bytes were written within boundMs. A socket is written with MSG_NOSIGNAL,
// so that a peer that has gone gives an error instead of ending the program.
inline bool WriteAllWithin(
    int fd, const unsigned char* data, std::size_t size, long long boundMs, bool isSocket)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = isSocket ? ::send(fd, data + written, size - written, MSG_NOSIGNAL)
                                   : ::write(fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd writable { fd, POLLOUT, 0 };
        if (poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace platform
