// The lock keys' states (Caps Lock, Num Lock, Scroll Lock) as the window system's keyboard
// indicators show them. On X11 they are the XKB indicators of the core keyboard; elsewhere the
// window system does not tell.
#pragma once

#include <optional>

namespace platform {

// Each state: on or off, or none when the window system cannot tell.
struct LockKeyStates {
    std::optional<bool> capsLock;
    std::optional<bool> numLock;
    std::optional<bool> scrollLock;
};

LockKeyStates ReadLockKeyStates();

} // namespace platform
