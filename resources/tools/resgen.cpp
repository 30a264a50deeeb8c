// Build tool of the resource libraries:
//   resgen embed <source dir> <art dir> <out.cpp> library|builtin [type:id ...excluded]
//       turns the resource files into C arrays and a look-up function;
//   resgen art <out dir>      draws the bitmaps and icons as PNG files;
//   resgen manual <in.md> <out.pdf>   typesets the user manual.
#include "app/resource_library.h"
#include "resources/tools/resgen_art.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <map>

namespace {

constexpr int String = static_cast<int>(ResourceType::String);
constexpr int Menu = static_cast<int>(ResourceType::Menu);
constexpr int Accelerator = static_cast<int>(ResourceType::Accelerator);
constexpr int Toolbar = static_cast<int>(ResourceType::Toolbar);
constexpr int Dialog = static_cast<int>(ResourceType::Dialog);
constexpr int Bitmap = static_cast<int>(ResourceType::Bitmap);
constexpr int Icon = static_cast<int>(ResourceType::Icon);

using ResourceKey = std::pair<int, int>; // type, id

int Fail(const QString& message)
{
    std::fprintf(stderr, "resgen: %s\n", qPrintable(message));
    return 1;
}

bool ReadFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// Removes array elements marked "libraryOnly" (items the program's own copy does not carry).
QJsonValue StripLibraryOnly(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& entry : value.toArray()) {
            if (entry.isObject() && entry.toObject().value(QStringLiteral("libraryOnly")).toBool())
                continue;
            result.append(StripLibraryOnly(entry));
        }
        return result;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        object.remove(QStringLiteral("libraryOnly"));
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = StripLibraryOnly(it.value());
        return object;
    }
    return value;
}

bool ParseJsonFile(const QString& path, bool builtin, QJsonDocument* document, QString* error)
{
    QByteArray bytes;
    if (!ReadFile(path, &bytes)) {
        *error = path + QStringLiteral(": cannot be read");
        return false;
    }
    QJsonParseError parseError {};
    *document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = path + QStringLiteral(": ") + parseError.errorString() + QStringLiteral(" at offset ")
            + QString::number(parseError.offset);
        return false;
    }
    if (builtin) {
        const QJsonValue stripped = StripLibraryOnly(
            document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()));
        *document
            = stripped.isArray() ? QJsonDocument(stripped.toArray()) : QJsonDocument(stripped.toObject());
    }
    return true;
}

bool CollectStrings(const QString& path, std::map<ResourceKey, QByteArray>* resources, QString* error)
{
    QJsonDocument document;
    if (!ParseJsonFile(path, false, &document, error))
        return false;
    const QJsonObject table = document.object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        if (!ok || id <= 0 || id > 0xFFFF || !it.value().isString()) {
            *error = path + QStringLiteral(": bad entry ") + it.key();
            return false;
        }
        (*resources)[{ String, id }] = it.value().toString().toUtf8();
    }
    return true;
}

// "menu_128.json" -> Menu, 128.
bool KeyOfFile(const QString& fileName, ResourceKey* key)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(menu|accelerators|toolbar|dialog|bitmap|icon)_([0-9]+)\\.(json|png)$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return false;
    static const std::map<QString, int> kTypes
        = { { QStringLiteral("menu"), Menu }, { QStringLiteral("accelerators"), Accelerator },
              { QStringLiteral("toolbar"), Toolbar }, { QStringLiteral("dialog"), Dialog },
              { QStringLiteral("bitmap"), Bitmap }, { QStringLiteral("icon"), Icon } };
    const bool png = match.captured(3) == QLatin1String("png");
    const int type = kTypes.at(match.captured(1));
    if (png != (type == Bitmap || type == Icon))
        return false;
    *key = { type, match.captured(2).toInt() };
    return true;
}

bool CollectFolder(
    const QString& folder, bool builtin, std::map<ResourceKey, QByteArray>* resources, QString* error)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        ResourceKey key;
        if (!KeyOfFile(file.fileName(), &key))
            continue;
        QByteArray bytes;
        if (key.first == Bitmap || key.first == Icon) {
            if (!ReadFile(file.filePath(), &bytes)) {
                *error = file.filePath() + QStringLiteral(": cannot be read");
                return false;
            }
        } else {
            QJsonDocument document;
            if (!ParseJsonFile(file.filePath(), builtin, &document, error))
                return false;
            bytes = document.toJson(QJsonDocument::Compact);
        }
        (*resources)[key] = bytes;
    }
    return true;
}

QByteArray CArray(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 5);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(static_cast<unsigned char>(bytes[i]));
        out += (i % 24 == 23) ? ",\n" : ",";
    }
    return out;
}

QByteArray GenerateSource(const std::map<ResourceKey, QByteArray>& resources, bool builtin)
{
    QByteArray out = "// Generated by resgen from resources/1033; do not edit.\n";
    if (builtin)
        out += "#include \"resources/builtin_resources.h\"\n";
    out += "namespace {\n";
    int index = 0;
    for (const auto& [key, bytes] : resources) {
        out += "const unsigned char r" + QByteArray::number(index++) + "[] = {\n" + CArray(bytes) + "};\n";
    }
    out += "struct Entry { int type; int id; unsigned int size; const unsigned char* data; };\n";
    out += "const Entry kEntries[] = {\n";
    index = 0;
    for (const auto& [key, bytes] : resources) {
        out += "  {" + QByteArray::number(key.first) + ", " + QByteArray::number(key.second) + ", "
            + QByteArray::number(bytes.size()) + "u, r" + QByteArray::number(index++) + "},\n";
    }
    out += "};\n";
    out += "const unsigned char* Find(int type, int id, unsigned int* size)\n{\n"
           "  for (const Entry& entry : kEntries) {\n"
           "    if (entry.type == type && entry.id == id) {\n"
           "      if (size) *size = entry.size;\n"
           "      return entry.data;\n"
           "    }\n"
           "  }\n"
           "  if (size) *size = 0;\n"
           "  return nullptr;\n"
           "}\n"
           "} // namespace\n";
    if (builtin) {
        out += "const unsigned char* TandrelBuiltinFindResource(int type, int id, unsigned int* size)\n"
               "{\n  return Find(type, id, size);\n}\n";
    } else {
        out += "extern \"C\" __attribute__((visibility(\"default\"))) int "
               "TandrelResourceFormatVersion(void)\n"
               "{\n  return "
            + QByteArray::number(kResourceFormatVersion)
            + ";\n}\n"
              "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* "
              "TandrelFindResource(int type, int id, unsigned int* size)\n"
              "{\n  return Find(type, id, size);\n}\n";
    }
    return out;
}

bool WriteFileIfChanged(const QString& path, const QByteArray& bytes)
{
    QByteArray old;
    if (ReadFile(path, &old) && old == bytes)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

int Embed(const QStringList& args)
{
    if (args.size() < 6)
        return Fail(QStringLiteral(
            "usage: resgen embed <source dir> <art dir> <out.cpp> library|builtin [type:id ...]"));
    const QString sourceDir = args[2];
    const QString artDir = args[3];
    const QString output = args[4];
    const bool builtin = args[5] == QLatin1String("builtin");

    std::map<ResourceKey, QByteArray> resources;
    QString error;
    if (!CollectStrings(sourceDir + QStringLiteral("/strings.json"), &resources, &error)
        || !CollectFolder(sourceDir, builtin, &resources, &error)
        || !CollectFolder(artDir, builtin, &resources, &error))
        return Fail(error);
    if (builtin) {
        for (qsizetype i = 6; i < args.size(); ++i) {
            const QStringList parts = args[i].split(QLatin1Char(':'));
            if (parts.size() != 2)
                return Fail(QStringLiteral("bad exclusion ") + args[i]);
            resources.erase({ parts[0].toInt(), parts[1].toInt() });
        }
    }
    if (!WriteFileIfChanged(output, GenerateSource(resources, builtin)))
        return Fail(output + QStringLiteral(": cannot be written"));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("embed")) {
        QCoreApplication application(argc, argv);
        return Embed(application.arguments());
    }
    if (mode == QLatin1String("art") && argc == 3) {
        QGuiApplication application(argc, argv);
        return DrawArt(QString::fromLocal8Bit(argv[2])) ? 0
                                                        : Fail(QStringLiteral("art could not be written"));
    }
    if (mode == QLatin1String("manual") && argc == 4) {
        QGuiApplication application(argc, argv);
        return WriteManual(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))
            ? 0
            : Fail(QStringLiteral("manual could not be written"));
    }
    return Fail(QStringLiteral("usage: resgen embed|art|manual ..."));
}
