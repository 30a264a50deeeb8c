// One running copy of the program: an exclusive lock (flock) on a file in $XDG_RUNTIME_DIR, held
// for the life of the lock object. The kernel frees it when the process ends, however it ends, so
// a crashed or killed copy never blocks the next start.
#pragma once

#include <QString>

namespace platform {

enum class LockOutcome {
    Acquired, // this process holds the lock now
    HeldByAnother, // another running copy holds it
    Unavailable, // no lock folder or file could be had (or the name is not a plain file name)
};

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    LockOutcome Acquire(const QString& name);
    // False only when another running copy holds the lock: a lock that cannot be set up at all does
    // not keep the program from starting.
    bool TryLock(const QString& name) { return Acquire(name) != LockOutcome::HeldByAnother; }
    bool IsLocked() const { return m_fd >= 0; }
    void Release();

    // $XDG_RUNTIME_DIR, or a private folder of this user (mode 0700) in the temporary folder when it
    // is unset or names no folder; empty when neither can be had safely.
    static QString LockFolder();

private:
    int m_fd = -1;
};

} // namespace platform
