-- Catalog lists against tdslite: databases (60), tables and views with and
-- without the type array (61), columns (64), including tables whose names
-- hold a quote or a blank, and the change of database (63).
-- Needs a server: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check, eq = t.check, t.eq
local function list(name) return table.concat(host.get(name), ",") end
local function index(values)
  local set = {}
  for i, v in ipairs(values) do set[v] = i end
  return set
end

local conn, login = t.connect()

local function run(sql) t.batch(conn, sql) end

run("create database catalogdb")
eq(SybUseDatabase(conn, "catalogdb"), 1, "SybUseDatabase to the new database")
eq(SybName(conn), "catalogdb", "current database after SybUseDatabase")
run("create table Staff (Id int not null, Name varchar(30) null)")
run("create view StaffNames as select Name from Staff")
run("create table [O'Brien] (Note varchar(10) null)")
run("create table [two words] (A int not null, B text null)")

-- 60: every database, through a login's own connection and through a connection
host.array("dbs", "string", 31)
eq(SybListDatabases(login, "dbs"), 1, "SybListDatabases with a login")
local dbs = index(host.get("dbs"))
check(dbs.master and dbs.catalogdb, "databases listed: " .. list("dbs"))
eq(SybName(conn), "catalogdb", "a login's temporary connection leaves this connection alone")
eq(SybListDatabases(conn, "dbs"), 1, "SybListDatabases with a connection")
eq(SybName(conn), "master", "command 60 leaves a connection in master")

-- 61: names and types of a named database, from a login
host.array("tables", "string", 31)
host.array("types", "string", 3)
eq(SybListTables(login, "catalogdb", "tables", "types"), 1, "SybListTables with both arrays")
local names, types = host.get("tables"), host.get("types")
local found = {}
for i, name in ipairs(names) do found[name] = types[i]:sub(1, 1) end
eq(found.Staff, "U", "Staff is listed as a table")
eq(found.StaffNames, "V", "StaffNames is listed as a view")
eq(found["O'Brien"], "U", "a name with a quote is listed")
eq(found["two words"], "U", "a name with a blank is listed")

-- 61: the connection's current database when no name is given; no type array
eq(SybUseDatabase(conn, "catalogdb"), 1, "back to catalogdb")
host.array("only", "text")
host.set("types", {})
eq(SybListTables(conn, "", "only", ""), 1, "SybListTables with one array and no database")
check(index(host.get("only")).Staff, "current database's tables: " .. list("only"))
eq(#host.get("types"), 0, "the type array is not touched")

-- 64: columns and their type names
host.array("cols", "string", 31)
host.array("ctypes", "string", 31)
eq(SybListColumns(login, "catalogdb", "Staff", "cols", "ctypes"), 1, "SybListColumns of Staff")
eq(list("cols"), "Id,Name", "columns of Staff")
eq(list("ctypes"), "int,varchar", "type names of Staff's columns")
eq(SybListColumns(conn, "catalogdb", "O'Brien", "cols", ""), 1, "SybListColumns of a name with a quote")
eq(list("cols"), "Note", "columns of O'Brien")
eq(SybListColumns(conn, "catalogdb", "two words", "cols", "ctypes"), 1, "SybListColumns of a name with a blank")
eq(list("cols"), "A,B", "columns of 'two words'")
eq(SybListColumns(conn, "catalogdb", "StaffNames", "cols", ""), 1, "a view's columns")
eq(list("cols"), "Name", "columns of the view")

host.set("cols", {"kept"})
eq(SybListColumns(conn, "catalogdb", "nothing", "cols", "ctypes"), 0, "a missing table")
eq(list("cols"), "kept", "a missing table leaves the array unchanged")
eq(SybListColumns(conn, "catalogdb", "x' or name like '%", "cols", ""), 0,
   "a quote in the name cannot widen the look-up")
eq(list("cols"), "kept", "the array is still unchanged")

-- 63: failures
eq(SybUseDatabase(conn, "nowhere"), 0, "an unknown database")
host.clear_alerts()
eq(SybUseDatabase(conn, "master drop database catalogdb"), 0, "a name that could change the statement")
eq(host.alerts()[1] and host.alerts()[1].params[1], "1005", "the refusal is reported")
eq(SybListDatabases(login, "dbs"), 1, "the databases again")
check(index(host.get("dbs")).catalogdb, "catalogdb is still there")
check(SybCmd(conn, "select 1"), "SybCmd")
eq(SybSqlExec(conn), 1, "SybSqlExec")
eq(SybUseDatabase(conn, "master"), 0, "a connection with pending results")
eq(SybName(conn), "catalogdb", "the database did not change")
SybCancel(conn)
eq(SybUseDatabase(conn, "master"), 1, "after the results are cancelled")

-- a login or connection handle that is neither
eq(SybListDatabases(12345, "dbs"), 0, "a bad handle")
SybClose(conn)
print("catalog lists: ok")
