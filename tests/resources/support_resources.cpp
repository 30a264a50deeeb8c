#include "resources/support_resources.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

namespace {

// The test programs and their fixtures live in the tests folder beside the program folder.
QString FixtureLibraryPath(const char* fixture)
{
    return QFileInfo(ProgramDir())
        .dir()
        .absoluteFilePath(
            QStringLiteral("tests/fixtures/%1/TandrelResourceDll.so").arg(QLatin1String(fixture)));
}

} // namespace

QString ProgramDir()
{
    return QString::fromLocal8Bit(std::getenv("TANDREL_PROGRAM_DIR"));
}

QString EnglishLibraryPath()
{
    return ProgramDir() + QStringLiteral("/1033/TandrelResourceDll.so");
}

QString WrongVersionLibraryPath()
{
    return FixtureLibraryPath("wrong_version");
}

QString MalformedLibraryPath()
{
    return FixtureLibraryPath("malformed");
}
