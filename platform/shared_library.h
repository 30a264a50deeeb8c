// The system loader of shared libraries: a library is loaded from exactly one file, given by its
// absolute path, and never looked up by name along a search path.
#pragma once

#include <QString>
#include <memory>

namespace platform {

// The system loader counts the references of a file loaded more than once, so two handles of one
// file each keep it mapped until both are closed.
struct SharedLibraryCloser {
    void operator()(void* handle) const;
};
using SharedLibraryHandle = std::unique_ptr<void, SharedLibraryCloser>;

// Loads the library at an absolute path with every symbol resolved at once and none of them
// offered to other libraries; empty when the path is not absolute or the file cannot be loaded.
SharedLibraryHandle OpenSharedLibrary(const QString& absolutePath);

// The address of a symbol the library exports; nullptr when it has none by that name.
void* SharedLibrarySymbol(const SharedLibraryHandle& library, const char* name);

} // namespace platform
