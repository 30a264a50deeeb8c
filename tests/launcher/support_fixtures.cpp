#include "support_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

LauncherFixture::LauncherFixture()
{
    MakeFolder("cd");
}

QByteArray LauncherFixture::LauncherFolder() const
{
    return QFile::encodeName(QFileInfo(Path("cd")).canonicalFilePath());
}

void LauncherFixture::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void LauncherFixture::MakeFolder(const QString& relative) const
{
    QDir().mkpath(Path(relative));
}
