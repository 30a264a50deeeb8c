#include "platform/shared_library.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace platform {

void SharedLibraryCloser::operator()(void* handle) const
{
    dlclose(handle);
}

SharedLibraryHandle OpenSharedLibrary(const QString& absolutePath)
{
    // A path with a slash is loaded from exactly that file; a bare name would be searched for.
    if (!QDir::isAbsolutePath(absolutePath))
        return {};
    return SharedLibraryHandle(dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL));
}

void* SharedLibrarySymbol(const SharedLibraryHandle& library, const char* name)
{
    return library ? dlsym(library.get(), name) : nullptr;
}

} // namespace platform
