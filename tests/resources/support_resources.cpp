#include "resources/support_resources.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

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
    // The test programs live in the tests folder beside the program folder.
    return QFileInfo(ProgramDir())
        .dir()
        .absoluteFilePath(QStringLiteral("tests/fixtures/wrong_version/TandrelResourceDll.so"));
}
