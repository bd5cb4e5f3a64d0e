// The server: data folder, databases, logins with salted hashes, sessions.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "engine/Catalog.h"
#include "engine/DateTime.h"
#include "engine/Messages.h"
#include "engine/ServerImpl.h"
#include "engine/SessionImpl.h"
#include "engine/PasswordHash.h"

namespace tdslite::engine {
namespace {

// Master is the registry for the rest: sysdatabases says which databases exist and syslogins holds
// the accounts. The server object keeps no open master handle; lookups open one for the call and
// drop it on return.
constexpr std::string_view kMaster = "master";
constexpr int kTempdbId = 2;
constexpr std::string_view kFileSuffix = ".db";

}  // namespace

// Order matters: the folder must exist before master can be opened, and master needs its system
// tables before the login row or tempdb's row can go in. An SqlError met on the way leaves as
// std::runtime_error, so a server object exists only when the whole start worked.
ServerImpl::ServerImpl(ServerOptions options) : options_(std::move(options))
{
    std::error_code ec;
    // create_directories returns true only when it made a folder, so one that was there before
    // keeps its permissions. A failure of either call ends up in ec and is caught by the test
    // below.
    if (std::filesystem::create_directories(options_.dataDir, ec))
        std::filesystem::permissions(options_.dataDir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    if (ec) throw std::runtime_error("cannot create data folder " + options_.dataDir + ": " + ec.message());
    std::string error;
    SqliteDb master = openFile(pathOf(std::string(kMaster)), error);
    if (!master) throw std::runtime_error("cannot open master database: " + error);
    try {
        // System tables, master's own row and the login go in as one transaction. If a step
        // throws, the connection closes without a commit and SQLite discards the lot.
        mustExec(master.get(), "BEGIN IMMEDIATE");
        initDatabase(master.get(), true);
        // On a later start the row is found and left alone, which keeps its first creation time.
        Stmt has(master.get(), "SELECT 1 FROM sysdatabases WHERE name = 'master'");
        if (has.step() != SQLITE_ROW) {
            Stmt ins(master.get(), "INSERT INTO sysdatabases VALUES ('master', 1, 1, 0, 0, 1, ?1, NULL)");
            ins.bind(1, canonicalText(currentTime()));
            ins.step();
        }
        storeLogin(master.get(), options_.user, options_.password);
        mustExec(master.get(), "COMMIT");
    } catch (const SqlError& e) {
        throw std::runtime_error("cannot initialise master database: " + e.message.text);
    }
    resetTempdb(master.get());
    // clear() alone would reset the length and leave the characters in the buffer, so they are
    // overwritten first. From here on options() shows an empty password.
    options_.password.assign(options_.password.size(), '\0');
    options_.password.clear();
}

// Delete and insert make the configured password win at each start, whatever was stored before.
// The new suid is computed after the delete: when no other login is left, max(suid) is null,
// ifnull makes it 0 and the login gets 1.
void ServerImpl::storeLogin(sqlite3* master, const std::string& user, const std::string& password)
{
    const std::optional<std::string> stored = hashPassword(password);
    if (!stored) throw SqlError(Msg::EngineFailure, {"not enough memory to hash the password"});
    Stmt del(master, "DELETE FROM syslogins WHERE name = ?1");
    del.bind(1, user);
    del.step();
    Stmt ins(master, "INSERT INTO syslogins VALUES ((SELECT ifnull(max(suid), 0) + 1 FROM syslogins), 0, ?1, 'master', ?2, ?3, 'us_english')");
    ins.bind(1, canonicalText(currentTime())).bind(2, user).bindBlob(3, *stored);
    if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(master)});
}

// tempdb starts empty at every start, as Sybase's does.
void ServerImpl::resetTempdb(sqlite3* master)
{
    std::error_code ec;
    // The -wal and -shm files must go with the main file, or SQLite could take the old log for
    // part of the new database. A missing file is no error for remove.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(pathOf(std::string(kTempdb)) + suffix, ec);
    std::string error;
    SqliteDb db = openFile(pathOf(std::string(kTempdb)), error);
    if (!db) throw std::runtime_error("cannot create tempdb: " + error);
    try {
        mustExec(db.get(), "BEGIN IMMEDIATE");
        initDatabase(db.get(), false);
        mustExec(db.get(), "COMMIT");
        // Adds the row when master has none for tempdb; otherwise it inserts nothing and still
        // ends with SQLITE_DONE. The id is 2 unless another database holds it: with 2 taken and 5
        // the highest dbid, tempdb gets 6.
        Stmt ins(master, "INSERT INTO sysdatabases SELECT 'tempdb', CASE WHEN EXISTS (SELECT 1 FROM sysdatabases WHERE dbid = ?1) "
                         "THEN (SELECT max(dbid) + 1 FROM sysdatabases) ELSE ?1 END, 1, 0, 0, 1, ?2, NULL "
                         "WHERE NOT EXISTS (SELECT 1 FROM sysdatabases WHERE name = 'tempdb')");
        ins.bind(1, kTempdbId).bind(2, canonicalText(currentTime()));
        if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(master)});
    } catch (const SqlError& e) {
        throw std::runtime_error("cannot create tempdb: " + e.message.text);
    }
}

// The name becomes the file name unchanged, so "sales" gives "sales.db" in the data folder. Where
// file names are case sensitive the spelling counts, which is why openDatabase and dropDatabase
// pass the name findDatabase returned.
std::string ServerImpl::pathOf(const std::string& database) const
{
    return (std::filesystem::path(options_.dataDir) / (database + std::string(kFileSuffix))).string();
}

SqliteDb ServerImpl::openFile(const std::string& path, std::string& error)
{
    sqlite3* raw = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so a connection must not be used
    // by two threads at once.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, and it still has to be closed, so the
    // wrapper takes it before the result is tested. The error text is copied while the handle is
    // still open.
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        error = raw ? sqlite3_errmsg(raw) : "out of memory";
        return nullptr;
    }
    // The file holds the data (and master the password hashes): its owner's
    // only. SQLite gives the journal and WAL files the same mode.
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    sqlite3_busy_timeout(db.get(), options_.lockTimeoutMs);
    execSql(db.get(), "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA case_sensitive_like = ON");
    registerFunctions(db.get(), timestamps_);
    return db;
}

// An exact match wins; the second round ignores the case of ASCII letters, so "SALES" finds
// "sales". A master that cannot be opened gives the same empty result as an unknown name.
std::optional<std::string> ServerImpl::findDatabase(std::string_view name)
{
    std::string error;
    SqliteDb master = openFile(pathOf(std::string(kMaster)), error);
    if (!master) return std::nullopt;
    for (const char* cmp : {"name = ?1", "name = ?1 COLLATE NOCASE"}) {
        Stmt q(master.get(), std::string("SELECT name FROM sysdatabases WHERE ") + cmp);
        q.bind(1, name);
        if (q.step() == SQLITE_ROW) return q.columnText(0);
    }
    return std::nullopt;
}

SqliteDb ServerImpl::openDatabase(const std::string& name, std::string& error)
{
    auto real = findDatabase(name);
    if (!real) {
        error = "no database " + name;
        return nullptr;
    }
    SqliteDb db = openFile(pathOf(*real), error);
    // master and tempdb are reachable from every database.
    for (std::string_view attached : {kMaster, kTempdb}) {
        // A database is not attached to itself: on a tempdb connection tempdb is "main", and
        // dropTempTables picks its schema name accordingly. The null test lets a failed open fall
        // through to the return with error already set.
        if (!db || *real == attached) continue;
        const std::string sql = "ATTACH DATABASE " + quoteText(pathOf(std::string(attached))) + " AS " + std::string(attached);
        if (execSql(db.get(), sql, &error) != SQLITE_OK) return nullptr;
    }
    return db;
}

bool ServerImpl::createDatabase(const std::string& name, std::string& error)
{
    // Held from the lookup to the insert, so two sessions cannot both find the name free. A taken
    // name returns false with error untouched, while the later failures fill it.
    std::lock_guard lock(mutex_);
    if (findDatabase(name)) return false;
    SqliteDb db = openFile(pathOf(name), error);
    if (!db) return false;
    try {
        mustExec(db.get(), "BEGIN IMMEDIATE");
        initDatabase(db.get(), false);
        mustExec(db.get(), "COMMIT");
        SqliteDb master = openFile(pathOf(std::string(kMaster)), error);
        if (!master) return false;
        // The row comes last, so other sessions can find the name only once its file has its
        // system tables.
        Stmt ins(master.get(), "INSERT INTO sysdatabases VALUES (?1, (SELECT max(dbid) + 1 FROM sysdatabases), 1, 0, 0, 1, ?2, NULL)");
        ins.bind(1, name).bind(2, canonicalText(currentTime()));
        if (ins.step() != SQLITE_DONE) {
            error = sqlite3_errmsg(master.get());
            return false;
        }
    } catch (const SqlError& e) {
        error = e.message.text;
        return false;
    }
    return true;
}

bool ServerImpl::dropDatabase(const std::string& name, std::string& error)
{
    std::lock_guard lock(mutex_);
    auto real = findDatabase(name);
    if (!real || *real == kTempdb) return false;
    SqliteDb master = openFile(pathOf(std::string(kMaster)), error);
    if (!master) return false;
    // The row goes before the files, so new lookups stop finding the database before its data
    // disappears.
    Stmt del(master.get(), "DELETE FROM sysdatabases WHERE name = ?1");
    del.bind(1, *real);
    del.step();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(pathOf(*real) + suffix, ec);
    return true;
}

// An unknown user, a wrong password and an unreadable master give the same false.
bool ServerImpl::authenticate(std::string_view user, std::string_view password)
{
    std::string error;
    SqliteDb master = openFile(pathOf(std::string(kMaster)), error);
    if (!master) return false;
    Stmt q(master.get(), "SELECT password FROM syslogins WHERE name = ?1");
    q.bind(1, user);
    if (q.step() != SQLITE_ROW) return false;
    const std::string stored = q.columnText(0);
    const PasswordCheck check = checkPassword(stored, password);
    // The plain password is at hand only during a login, so this is the moment to renew an old
    // hash. The outcome does not change the answer, which depends on the check alone.
    if (check == PasswordCheck::RightButRehash) rehashLogin(master.get(), user, password);
    return check != PasswordCheck::Wrong;
}

// Replaces a login's hash of an older kind; a failure leaves the old one, which still works.
void ServerImpl::rehashLogin(sqlite3* master, std::string_view user, std::string_view password)
{
    const std::optional<std::string> stored = hashPassword(password);
    if (!stored) return;
    Stmt upd(master, "UPDATE syslogins SET password = ?1 WHERE name = ?2");
    upd.bindBlob(1, *stored).bind(2, std::string(user));
    upd.step();
}

std::unique_ptr<Session> ServerImpl::openSession(std::string_view user, std::string_view appName, std::string_view hostName)
{
    return std::make_unique<SessionImpl>(*this, std::string(user), std::string(appName), std::string(hostName));
}

std::int32_t ServerImpl::registerSession(const SessionEntry& entry)
{
    // The caller's spid is ignored; SessionImpl passes 0. Numbers start at 1 and are not given out
    // again while the server runs, so temp table names built from them stay distinct between
    // sessions.
    std::lock_guard lock(mutex_);
    SessionEntry e = entry;
    e.spid = nextSpid_++;
    sessions_.push_back(e);
    return e.spid;
}

void ServerImpl::updateSession(std::int32_t spid, const std::string& database)
{
    std::lock_guard lock(mutex_);
    for (SessionEntry& e : sessions_) {
        if (e.spid == spid) e.database = database;
    }
}

void ServerImpl::unregisterSession(std::int32_t spid)
{
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&](const SessionEntry& e) { return e.spid == spid; });
}

std::vector<SessionEntry> ServerImpl::sessions()
{
    // The copy is made under the lock, so the caller can walk the list without holding the mutex.
    std::lock_guard lock(mutex_);
    return sessions_;
}

}  // namespace tdslite::engine

namespace tdslite {

// A failed start reaches the caller as the constructor's exception, not as a null pointer.
std::unique_ptr<Server> OpenServer(const ServerOptions& options)
{
    return std::make_unique<engine::ServerImpl>(options);
}

}  // namespace tdslite
