// Line speeds that have no B-constant go through the kernel's termios2 interface. Kept apart
// because its structure clashes with the C library's termios.
#pragma once

#include <cstdint>

// Sets both directions of the open terminal fd to rate through BOTHER; false on failure.
bool SetCustomLineSpeed(int fd, std::uint32_t rate);
// The output speed of fd as the kernel holds it (0 on failure).
std::uint32_t ReadLineSpeed(int fd);
