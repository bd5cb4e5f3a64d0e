// The Sybase system tables kept in every database file (sysobjects,
// syscolumns, systypes, sysindexes, syscomments; in master also
// sysdatabases, syslogins and sysxacts) and the engine's reads and writes
// of them. syscolumns is the engine's own type catalog: SQLite's dynamic
// typing cannot tell money from float, so every column's type comes from it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Lexer.h"
#include "engine/SqlTypes.h"

namespace tdslite::engine {

struct ColumnDef {
    std::string name;
    TypeInfo type;
    std::optional<std::string> defaultSql;  // SQLite literal
    bool primaryKey = false;
    bool unique = false;
    bool identity = false;
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
    bool clustered = false;
};

struct ColumnInfo {
    std::string name;
    std::int32_t colid = 0;
    TypeInfo type;
    bool identity = false;
};

struct TableInfo {
    std::int32_t id = 0;
    std::string name;
    std::string schema = "main";   // SQLite schema: "main" or "master"
    char kind = 'U';               // U table, V view, S system table
    std::vector<ColumnInfo> columns;
    std::vector<std::string> key;  // columns of the first unique index
    int timestampColumn = -1;      // index into columns
    int identityColumn = -1;       // index into columns

    const ColumnInfo* column(std::string_view columnName) const;
    bool inKey(std::string_view column) const;
};

inline constexpr std::string_view kMasterSchema = "master";
// tempdb: every connection's temporary tables, attached under this name.
inline constexpr std::string_view kTempdb = "tempdb";

// Creates the system tables of a new database file (and master's own).
void initDatabase(sqlite3* db, bool isMaster);

// Reads column definitions "name type [(n)] [null|not null] [default x]
// [primary key|unique] [identity], ..." and table constraints from tokens
// [pos, end). Throws SqlError on bad syntax or an unknown type.
std::vector<ColumnDef> parseColumnDefs(const std::vector<Token>& toks, std::size_t pos, std::size_t end,
                                       std::vector<IndexDef>& constraints);
// Reads a type name with its length at pos; advances pos.
TypeInfo parseTypeName(const std::vector<Token>& toks, std::size_t& pos);

std::optional<TableInfo> findTable(sqlite3* db, std::string_view schema, std::string_view name);
// sysobjects id and type of any object, or nullopt.
std::optional<std::pair<std::int32_t, std::string>> findObject(sqlite3* db, std::string_view schema,
                                                               std::string_view name);
// The catalog functions work on the database attached as `schema` ("main"
// for the connection's own, "tempdb" for temporary tables).
std::int32_t nextObjectId(sqlite3* db, std::string_view schema = "main");

// Creates the SQLite table and its catalog rows; returns the new id.
std::int32_t createTable(sqlite3* db, std::string_view name, const std::vector<ColumnDef>& defs, char kind,
                         std::int32_t id = 0, std::string_view schema = "main");
// Adds syscolumns rows (for tables and views) for the given columns.
void addCatalogColumns(sqlite3* db, std::int32_t id, const std::vector<ColumnDef>& defs, int firstColid,
                       std::string_view schema = "main");
void addObjectRow(sqlite3* db, std::int32_t id, std::string_view name, char kind, std::string_view schema = "main");
// Creates the index in the table's schema.
void createIndex(sqlite3* db, const TableInfo& table, const IndexDef& index);
void dropObjectRows(sqlite3* db, std::int32_t id, std::string_view schema = "main");
// The SQLite name of a Sybase index (Sybase index names are per table).
std::string sqliteIndexName(std::string_view table, std::string_view index);
std::string sqliteColumnType(const TypeInfo& t);

// Runs sql on db; throws SqlError (engine failure) with SQLite's text when it fails.
void mustExec(sqlite3* db, std::string_view sql);

}  // namespace tdslite::engine
