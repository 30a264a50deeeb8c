// The system loader: a library only by its absolute path, and its exported symbols.
#include "platform/shared_library.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString ProgramDir()
{
    return qEnvironmentVariable("TANDREL_PROGRAM_DIR");
}

TEST(SharedLibrary, LoadsByAbsolutePathAndFindsOnlyExportedSymbols)
{
    const QString path = ProgramDir() + QStringLiteral("/1033/TandrelResourceDll.so");
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const platform::SharedLibraryHandle library = platform::OpenSharedLibrary(path);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::SharedLibrarySymbol(library, "TandrelFindResource"), nullptr);
    EXPECT_EQ(platform::SharedLibrarySymbol(library, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(platform::SharedLibrarySymbol(platform::SharedLibraryHandle(), "TandrelFindResource"), nullptr);
}

// From the program folder the system loader would find both of these names; neither is loaded.
TEST(SharedLibrary, RefusesNamesThatTheLoaderWouldSearchFor)
{
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(ProgramDir()));
    for (const QString& name :
        { QStringLiteral("libWistolink.so"), QStringLiteral("1033/TandrelResourceDll.so"), QString() })
        EXPECT_EQ(platform::OpenSharedLibrary(name), nullptr) << name.toStdString();
    QDir::setCurrent(working);
}

TEST(SharedLibrary, AMissingFileOrAFolderIsNotLoaded)
{
    EXPECT_EQ(platform::OpenSharedLibrary(ProgramDir() + QStringLiteral("/no-such-library.so")), nullptr);
    EXPECT_EQ(platform::OpenSharedLibrary(ProgramDir()), nullptr);
}

} // namespace
