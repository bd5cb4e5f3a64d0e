// The server: the data folder with one SQLite file per database, the login
// accounts in master, the timestamp source and the list of sessions that
// sp_who shows.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Engine.h"
#include "engine/SqlFunctions.h"
#include "engine/Sqlite.h"
#include "engine/WriteLocks.h"

namespace tdslite::engine {

struct SessionEntry {
    std::int32_t spid = 0;
    std::string login, program, host, database;
};

class ServerImpl : public Server {
public:
    explicit ServerImpl(ServerOptions options);

    bool authenticate(std::string_view user, std::string_view password) override;
    std::unique_ptr<Session> openSession(std::string_view user, std::string_view appName,
                                         std::string_view hostName) override;
    std::string serverName() const override { return options_.serverName; }

    const ServerOptions& options() const { return options_; }
    // A connection to a database: WAL, busy timeout, engine functions, master
    // attached as "master" (unless it is master). Null with error set when the
    // database does not exist or cannot be opened.
    SqliteDb openDatabase(const std::string& name, std::string& error);
    // The database's name as sysdatabases spells it, when it exists.
    std::optional<std::string> findDatabase(std::string_view name);
    // Creates the file and the sysdatabases row; false with error when it exists.
    bool createDatabase(const std::string& name, std::string& error);
    bool dropDatabase(const std::string& name, std::string& error);

    std::int32_t registerSession(const SessionEntry& entry);
    void updateSession(std::int32_t spid, const std::string& database);
    void unregisterSession(std::int32_t spid);
    std::vector<SessionEntry> sessions();
    WriteLocks& writeLocks() { return writeLocks_; }

private:
    SqliteDb openFile(const std::string& path, std::string& error);
    std::string pathOf(const std::string& database) const;
    void storeLogin(sqlite3* master, const std::string& user, const std::string& password);
    void rehashLogin(sqlite3* master, std::string_view user, std::string_view password);
    void resetTempdb(sqlite3* master);

    ServerOptions options_;
    TimestampSource timestamps_;
    WriteLocks writeLocks_;
    std::mutex mutex_;  // guards sessions_, nextSpid_ and database creation
    std::vector<SessionEntry> sessions_;
    std::int32_t nextSpid_ = 1;
};

}  // namespace tdslite::engine
