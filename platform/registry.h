// A small registry of our own: typed values stored as their type and raw bytes under key paths,
// kept in one SQLite database ($XDG_CONFIG_HOME/tandrel/registry.sqlite, folder 0700, file 0600).
// Links above the file are followed; the file itself (and its journal) must be a regular file, and
// the file and its folder must belong to the user, or the store is refused.
// Value functions open keys, never create them; a read ignores the stored type and takes at most
// the size the caller gives. Every write is one transaction.
//
// Key paths and value names compare without regard to letter case, as Windows key and value names
// do; key paths are backslash-separated, and empty path components are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegType : std::uint32_t {
    None = 0,
    String = 1,
    Binary = 3,
    Dword = 4
}; // REG_SZ, REG_BINARY, REG_DWORD

// The key paths the program uses, under the current user.
inline constexpr const char* kSetupKey = "SOFTWARE\\tandrel\\setup";
inline constexpr const char* kPatientKey = "SOFTWARE\\tandrel\\patientinfo";

class RegistryKey {
public:
    // Opens an existing key; nothing when the key does not exist or the database cannot be opened.
    static std::unique_ptr<RegistryKey> Open(const std::string& path);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Copies the value's bytes into data when they fit in *size; *size becomes the stored size.
    // Fails (false) when the value is missing or longer than *size (then data is untouched).
    // A stored size shorter than *size fills only that many bytes. The type is reported, not checked.
    // Without data, only the stored size (and type) is reported.
    bool QueryValue(const std::string& name, void* data, std::uint32_t* size, RegType* type = nullptr) const;
    bool SetValue(const std::string& name, RegType type, const void* data, std::uint32_t size);
    bool DeleteValue(const std::string& name);

private:
    struct Impl;
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// What an installer does: creates a key (and its parents) when it is missing, making the database
// with its folders when there is none. It always writes, so a store that cannot take a write fails
// here. Only start-up calls it.
bool CreateRegistryKey(const std::string& path);
bool RegistryKeyExists(const std::string& path);
// Test support: removes a key, its values and the keys below it.
bool DeleteRegistryKey(const std::string& path);

// Why the last failed registry call of this thread failed, in words for a message ("the file is a
// symbolic link", "file is not a database"); meaningful only right after a call that failed.
std::string RegistryFailureReason();

// The database file for the current environment: $XDG_CONFIG_HOME/tandrel/registry.sqlite, or
// ~/.config/tandrel/registry.sqlite when XDG_CONFIG_HOME is unset, empty or not absolute.
std::string RegistryDatabasePath();

} // namespace platform
