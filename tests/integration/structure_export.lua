-- Structure export against tdslite: a host table with blanks in its names,
-- indexes and a subtable field (result -4), a second export that replaces
-- the table after the confirmation (answered by the headless driver), a
-- view of the same name that is never dropped, a name the server cannot
-- take bare, and an export through a login record.
-- Needs a server: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check, eq = t.check, t.eq

local conn, login = t.connect()

-- Runs `sql` and answers the rows of its first result set, each a list of strings.
host.array("c1", "string", 80)
host.array("c2", "string", 80)
local function rows(sql)
  eq(SybSelectIntoArrays(conn, sql, "c1", "c2") >= 0, true, "select " .. sql)
  return host.get("c1"), host.get("c2")
end
local function run(sql) t.batch(conn, sql) end
-- The alerts shown, as "id:first parameter", without the server's notes
-- that the database context changed (message 5701).
local kMessageAlert, kDatabaseChanged = 13268, "5701"
local function shownAlerts()
  local shown = {}
  for _, a in ipairs(host.alerts()) do
    if not (a.id == kMessageAlert and a.params[1] == kDatabaseChanged) then shown[#shown + 1] = a end
  end
  return shown
end
local function alertIds()
  local ids = {}
  for _, a in ipairs(shownAlerts()) do ids[#ids + 1] = a.id .. ":" .. tostring(a.params[1]) end
  return table.concat(ids, ",")
end

run("create database exportdb")

local staff = host.table("Staff List", {
  {name = "Last Name", type = "alpha", length = 20, mandatory = true, indexed = true, unique = true},
  {name = "Age", type = "integer", indexed = true},
  {name = "Notes", type = "text", mandatory = true},
  {name = "Active", type = "boolean"},
  {name = "Salary", type = "real", mandatory = true},
  {name = "Children", type = "subtable"},
})

host.clear_alerts()
eq(SybExportStructure(conn, "exportdb", staff), -4, "export with a subtable field")
eq(SybName(conn), "exportdb", "the database was made current")
eq(alertIds(), "", "no alert when the table is new")

local names, types = rows("select name, type from sysobjects where name = 'Staff_List'")
eq(names[1], "Staff_List", "the server table is named with an underscore")
eq(types[1]:sub(1, 1), "U", "the server object is a table")

host.array("cols", "string", 31)
host.array("ctypes", "string", 31)
eq(SybListColumns(conn, "exportdb", "Staff_List", "cols", "ctypes"), 1, "the exported columns")
eq(table.concat(host.get("cols"), ","), "Last_Name,Age,Notes,Active,Salary", "columns in field order, subtable left out")

local colNames, status = rows("select name, status from syscolumns where id = object_id('Staff_List') order by colid")
local nullable = {}
for i, n in ipairs(colNames) do nullable[n] = (tonumber(status[i]) & 8) ~= 0 end
eq(nullable.Last_Name, false, "a mandatory alpha field is not null")
eq(nullable.Age, true, "an optional field gets null")
eq(nullable.Notes, true, "a text field is always null")
eq(nullable.Active, false, "a boolean is bit not null")
eq(nullable.Salary, false, "a mandatory real is not null")

local indexNames = rows("select name from sysindexes where id = object_id('Staff_List') and indid > 0 order by name")
eq(table.concat(indexNames, ","), "Age_ind,Last_Name_ind", "one index per indexed field, named after it")

-- A second export replaces the table: the question is answered yes by the headless driver.
run("insert into Staff_List (Last_Name, Notes, Active, Salary) values ('Smith', 'x', 1, 10)")
host.clear_alerts()
eq(SybExportStructure(conn, "exportdb", staff), -4, "export over the existing table")
check(alertIds():match("^13258:"), "the replacement is confirmed first: " .. alertIds())
local count = rows("select count(*) from Staff_List")
eq(count[1], "0", "the table was dropped and created again")

-- A view with the host table's name is never dropped.
run("create view Lookup as select Last_Name from Staff_List")
local lookup = host.table("Lookup", {{name = "Code", type = "longint"}})
host.clear_alerts()
eq(SybExportStructure(conn, "exportdb", lookup), 0, "export over a view")
check(alertIds():match("^13257:"), "the information alert is shown: " .. alertIds())
local kinds = select(2, rows("select name, type from sysobjects where name = 'Lookup'"))
eq(kinds[1]:sub(1, 1), "V", "the view is still there")

-- A name that cannot stand bare in a statement is refused before anything runs.
local bad = host.table("Bad'Name", {{name = "Id", type = "longint"}})
host.clear_alerts()
eq(SybExportStructure(conn, "exportdb", bad), 0, "export of a table whose name holds a quote")
local alerts = shownAlerts()
eq(#alerts, 1, "one message: " .. alertIds())
eq(alerts[1].params[1], "1005", "the message about the name")
local none = rows("select name, type from sysobjects where name like 'Bad%'")
eq(#none, 0, "nothing was created")

-- Through a login record: a connection of its own, the result 1 without subtables.
local plain = host.table("Plain", {{name = "Id", type = "longint", mandatory = true, indexed = true}})
eq(SybExportStructure(login, "exportdb", plain), 1, "export through a login")
local plainRows = rows("select name, type from sysobjects where name = 'Plain'")
eq(plainRows[1], "Plain", "the table exists")

-- Missing names would need the choice dialog: cancelled here.
eq(SybExportStructure(conn, "", plain), -1, "no database name: the choice is cancelled")
SybClose(conn)
print("structure export: ok")
