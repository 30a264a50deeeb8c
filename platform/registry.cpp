#include "platform/registry.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Closes the descriptor it holds when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FileHandle()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

thread_local std::string t_failure;

// Keeps why the current call fails, for RegistryFailureReason; returns what the caller returns.
template <typename Result> Result Fail(std::string reason, Result result)
{
    t_failure = std::move(reason);
    return result;
}

bool Fail(std::string reason)
{
    return Fail(std::move(reason), false);
}

std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string DatabaseFailure(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "") + "/.config";
}

std::string DatabaseFolder()
{
    return ConfigHome() + "/tandrel";
}

std::string JournalPath(const std::string& database)
{
    return database + "-journal";
}

// Creates every missing folder of path with mode 0700; folders reached through links are normal.
bool MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            const std::string error = ErrorText(errno);
            return Fail("the folder " + prefix + " cannot be made (" + error + ")");
        }
        if (slash == std::string::npos)
            return true;
    }
}

// The folder's real path, without links, once it is known to be a folder of ours; its mode loses
// every permission beyond 0700. Nothing when it is missing, no folder or someone else's.
std::optional<std::string> ResolveOwnFolder(const std::string& folder)
{
    const auto refuse = [&folder](const std::string& what) {
        return Fail("the folder " + folder + " " + what, std::optional<std::string> {});
    };
    struct stat info { };
    if (stat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return Fail("the file does not exist", std::optional<std::string> {});
        const std::string error = ErrorText(errno);
        return refuse("cannot be reached (" + error + ")");
    }
    if (!S_ISDIR(info.st_mode))
        return refuse("is not a folder");
    if (info.st_uid != geteuid())
        return refuse("belongs to another user");
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) {
        const std::string error = ErrorText(errno);
        return refuse("cannot be reached (" + error + ")");
    }
    const mode_t current = info.st_mode & 07777;
    if ((current & kFolderMode) != current)
        chmod(resolved, current & kFolderMode);
    return std::string(resolved);
}

// Why a file of the store cannot be trusted, or nothing: it must be a regular file of ours and
// never a link itself.
std::optional<std::string> OwnFileProblem(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    if (info.st_uid != geteuid())
        return "belongs to another user";
    return std::nullopt;
}

// Checks the database file before SQLite touches it; with create, a missing file is made first.
// Its mode loses every permission beyond 0600. A journal left beside it must pass the same checks.
bool PrepareDatabaseFile(const std::string& path, bool create)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const FileHandle file(open(path.c_str(), flags, kFileMode));
    if (file.get() < 0) {
        const int error = errno;
        struct stat info { };
        if (error == ELOOP && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return Fail("the file is a symbolic link");
        return Fail(error == ENOENT ? "the file does not exist"
                                    : "the file cannot be opened (" + ErrorText(error) + ")");
    }
    struct stat info { };
    const bool known = fstat(file.get(), &info) == 0;
    const std::optional<std::string> problem = known ? OwnFileProblem(info) : "cannot be examined";
    if (!problem) {
        // A file made now gets exactly 0600 whatever the umask; an older one only loses permissions.
        const mode_t current = info.st_mode & 07777;
        if (create ? current != kFileMode : (current & kFileMode) != current)
            fchmod(file.get(), create ? kFileMode : current & kFileMode);
    }
    if (problem)
        return Fail("the file " + *problem);

    struct stat journal { };
    if (lstat(JournalPath(path).c_str(), &journal) == 0) {
        if (const std::optional<std::string> journalProblem = OwnFileProblem(journal))
            return Fail("its journal " + JournalPath(path) + " " + *journalProblem);
    }
    return true;
}

bool Execute(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    return Fail(DatabaseFailure(db));
}

Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Fail(DatabaseFailure(db), Statement {});
    }
    return Statement(statement);
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS reg_keys("
                                " id INTEGER PRIMARY KEY,"
                                " path TEXT NOT NULL,"
                                " folded TEXT NOT NULL UNIQUE);"
                                "CREATE TABLE IF NOT EXISTS reg_values("
                                " key_id INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,"
                                " name TEXT NOT NULL,"
                                " folded TEXT NOT NULL,"
                                " type INTEGER NOT NULL,"
                                " data BLOB NOT NULL,"
                                " PRIMARY KEY(key_id, folded));";

constexpr const char* kWriteProbe = "PRAGMA user_version = 1;";

// Opens the existing database (never creates the file); with create, the folders, the file and its
// schema are made first. Links above the file are resolved before SQLite sees the path, so SQLite
// refuses only a link in the file's own place. Nothing when the file is missing, not ours,
// unreadable or not a database.
Database OpenDatabase(bool create)
{
    const std::string folder = DatabaseFolder();
    if (create && !MakeFolders(folder))
        return nullptr;
    const std::optional<std::string> realFolder = ResolveOwnFolder(folder);
    if (!realFolder)
        return nullptr;
    const std::string path = *realFolder + "/registry.sqlite";
    if (!PrepareDatabaseFile(path, create))
        return nullptr;
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK)
        return Fail(DatabaseFailure(db.get()), Database {});
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);
    if (!Execute(db.get(), "PRAGMA foreign_keys = ON;"))
        return nullptr;
    if (create && !Execute(db.get(), kSchema))
        return nullptr;
    return db;
}

// Letter by letter, as Windows compares key and value names (no multi-letter mappings).
QString Fold(const QString& text)
{
    QList<uint> letters = text.toUcs4();
    for (uint& letter : letters)
        letter = QChar::toUpper(letter);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size());
}

// Backslash-separated components without empty ones: "A\\B\" and "A\B" name the same key.
QStringList PathComponents(const std::string& path)
{
    return QString::fromStdString(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

std::string FoldedPath(const QStringList& components)
{
    return Fold(components.join(QLatin1Char('\\'))).toStdString();
}

std::string FoldedName(const std::string& name)
{
    return Fold(QString::fromStdString(name)).toStdString();
}

std::optional<sqlite3_int64> FindKey(sqlite3* db, const QStringList& components)
{
    Statement find = Prepare(db, "SELECT id FROM reg_keys WHERE folded = ?1");
    if (!find || !BindText(find.get(), 1, FoldedPath(components)))
        return std::nullopt;
    const int step = sqlite3_step(find.get());
    if (step != SQLITE_ROW)
        return Fail(step == SQLITE_DONE
                ? "the key " + components.join(QLatin1Char('\\')).toStdString() + " does not exist"
                : DatabaseFailure(db),
            std::optional<sqlite3_int64> {});
    return sqlite3_column_int64(find.get(), 0);
}

// Runs body inside one write transaction; rolled back unless body and the commit succeed.
template <typename Body> bool InTransaction(sqlite3* db, Body body)
{
    if (!Execute(db, "BEGIN IMMEDIATE;"))
        return false;
    if (body() && Execute(db, "COMMIT;"))
        return true;
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr); // the first failure is the one to tell
    return false;
}

bool StepDone(sqlite3_stmt* statement)
{
    if (!statement)
        return false;
    if (sqlite3_step(statement) == SQLITE_DONE)
        return true;
    return Fail(DatabaseFailure(sqlite3_db_handle(statement)));
}

} // namespace

struct RegistryKey::Impl {
    Database db;
    sqlite3_int64 keyId = 0;
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

RegistryKey::~RegistryKey() = default;

std::unique_ptr<RegistryKey> RegistryKey::Open(const std::string& path)
{
    const QStringList components = PathComponents(path);
    if (components.isEmpty())
        return nullptr;
    Database db = OpenDatabase(false);
    if (!db)
        return nullptr;
    const std::optional<sqlite3_int64> keyId = FindKey(db.get(), components);
    if (!keyId)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->db = std::move(db);
    impl->keyId = *keyId;
    return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(impl)));
}

bool RegistryKey::QueryValue(const std::string& name, void* data, std::uint32_t* size, RegType* type) const
{
    if (!size)
        return false;
    Statement query
        = Prepare(m_impl->db.get(), "SELECT type, data FROM reg_values WHERE key_id = ?1 AND folded = ?2");
    if (!query || sqlite3_bind_int64(query.get(), 1, m_impl->keyId) != SQLITE_OK
        || !BindText(query.get(), 2, FoldedName(name)) || sqlite3_step(query.get()) != SQLITE_ROW)
        return false;
    const void* stored = sqlite3_column_blob(query.get(), 1);
    const int storedSize = sqlite3_column_bytes(query.get(), 1);
    if (storedSize < 0)
        return false;
    const auto length = static_cast<std::uint32_t>(storedSize);
    const std::uint32_t capacity = *size;
    *size = length;
    if (type)
        *type = static_cast<RegType>(sqlite3_column_int64(query.get(), 0));
    if (!data)
        return true; // a size query
    if (length > capacity)
        return false;
    if (length > 0)
        std::memcpy(data, stored, length);
    return true;
}

bool RegistryKey::SetValue(const std::string& name, RegType type, const void* data, std::uint32_t size)
{
    if (size > 0 && !data)
        return false;
    if (size > static_cast<std::uint32_t>(sqlite3_limit(m_impl->db.get(), SQLITE_LIMIT_LENGTH, -1)))
        return false;
    sqlite3* db = m_impl->db.get();
    return InTransaction(db, [&] {
        Statement upsert = Prepare(db,
            "INSERT INTO reg_values(key_id, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(key_id, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        if (!upsert)
            return false;
        sqlite3_stmt* s = upsert.get();
        static const char empty = 0;
        return sqlite3_bind_int64(s, 1, m_impl->keyId) == SQLITE_OK && BindText(s, 2, name)
            && BindText(s, 3, FoldedName(name))
            && sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(type)) == SQLITE_OK
            && sqlite3_bind_blob(s, 5, size > 0 ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT)
            == SQLITE_OK
            && StepDone(s);
    });
}

bool RegistryKey::DeleteValue(const std::string& name)
{
    sqlite3* db = m_impl->db.get();
    return InTransaction(db, [&] {
        Statement remove = Prepare(db, "DELETE FROM reg_values WHERE key_id = ?1 AND folded = ?2");
        return remove && sqlite3_bind_int64(remove.get(), 1, m_impl->keyId) == SQLITE_OK
            && BindText(remove.get(), 2, FoldedName(name)) && StepDone(remove.get())
            && sqlite3_changes(db) > 0;
    });
}

bool CreateRegistryKey(const std::string& path)
{
    const QStringList components = PathComponents(path);
    if (components.isEmpty())
        return false;
    Database db = OpenDatabase(true);
    if (!db)
        return false;
    return InTransaction(db.get(), [&] {
        for (qsizetype depth = 1; depth <= components.size(); ++depth) {
            const QStringList prefix = components.first(depth);
            Statement insert
                = Prepare(db.get(), "INSERT OR IGNORE INTO reg_keys(path, folded) VALUES(?1, ?2)");
            if (!insert || !BindText(insert.get(), 1, prefix.join(QLatin1Char('\\')).toStdString())
                || !BindText(insert.get(), 2, FoldedPath(prefix)) || !StepDone(insert.get()))
                return false;
        }
        // Always a real write, even when every key exists: start-up so learns that the store
        // takes one.
        return Execute(db.get(), kWriteProbe);
    });
}

std::string RegistryFailureReason()
{
    return t_failure;
}

bool RegistryKeyExists(const std::string& path)
{
    return RegistryKey::Open(path) != nullptr;
}

bool DeleteRegistryKey(const std::string& path)
{
    const QStringList components = PathComponents(path);
    if (components.isEmpty())
        return false;
    Database db = OpenDatabase(false);
    if (!db)
        return false;
    const std::string folded = FoldedPath(components);
    const std::string below = folded + "\\";
    return InTransaction(db.get(), [&] {
        Statement remove = Prepare(
            db.get(), "DELETE FROM reg_keys WHERE folded = ?1 OR substr(folded, 1, length(?2)) = ?2");
        return remove && BindText(remove.get(), 1, folded) && BindText(remove.get(), 2, below)
            && StepDone(remove.get()) && sqlite3_changes(db.get()) > 0;
    });
}

std::string RegistryDatabasePath()
{
    return DatabaseFolder() + "/registry.sqlite";
}

} // namespace platform
