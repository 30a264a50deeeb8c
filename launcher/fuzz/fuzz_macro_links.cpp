// Macro URLs of any shape: a macro is never followed, and nothing outside the allowed folders
// is ever opened.
#include "launcher/macro_links.h"
#include "launcher/text_routines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class CheckingShell : public LauncherShell {
public:
    explicit CheckingShell(QString root)
        : root_(std::move(root))
    {
    }
    void OpenFile(const QString& path) override { Check(path); }
    void OpenFolder(const QString& path) override { Check(path); }
    void OpenControlPanel() override { }
    void OpenMyComputer() override { }

private:
    void Check(const QString& path) const
    {
        if (path != root_ && !path.startsWith(root_ + "/"))
            std::abort();
    }
    QString root_;
};

struct Fixture {
    Fixture()
    {
        QDir(dir.path()).mkpath("cd/docs");
        QFile(dir.filePath("cd/setup.exe")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("outside.txt")).open(QIODevice::WriteOnly);
        root = QDir(dir.filePath("cd")).canonicalPath();
        shell = std::make_unique<CheckingShell>(root);
        context.launcherFolder = QFile::encodeName(root);
        context.folders.windows = "cdrompath\\docs";
        context.shell = shell.get();
        context.closeMainWindow = [] {};
    }
    QTemporaryDir dir;
    QString root;
    std::unique_ptr<CheckingShell> shell;
    MacroContext context;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    const QString url
        = QString::fromLocal8Bit(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TranslateResult result = DPTranslateUrl(url, fixture.context);
    const bool isMacro = TrimBlanks(UrlDecode(url.toLocal8Bit())).startsWith("macro:");
    if ((result == TranslateResult::Aborted) != isMacro)
        std::abort();
    return 0;
}
