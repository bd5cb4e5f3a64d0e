-- Structure import against tdslite: a host table created from a server
-- table's columns (types by the server's type codes and, for nullable
-- integers, their length; mandatory from the columns' status), through a login and a connection; a name with a quote;
-- a table that does not exist.
-- Needs a server: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check, eq = t.check, t.eq

local conn, login = t.connect()
local function run(sql) t.batch(conn, sql) end

run("create table Goods (Id int not null, Name varchar(40) null, Price float null, Made datetime not null, " ..
    "Sold bit not null, Qty smallint not null, Memo text null, Pic image null, " ..
    "Big int null, Small smallint null, Tiny tinyint null)")
run("create table [O'Brien] (Note varchar(10) not null)")

eq(SybImportStructure(login, "Goods"), -1, "import through a login")
check(host.table_number("Goods"), "the host table Goods exists")
local expected = {
  {"Id", "longint", true},
  {"Name", "alpha", false},
  {"Price", "real", false},
  {"Made", "date", true},
  {"Sold", "boolean", true},
  {"Qty", "integer", true},
  {"Memo", "text", false},
  {"Pic", "picture", false},
  -- nullable integers share one server type code; their length tells them apart
  {"Big", "longint", false},
  {"Small", "integer", false},
  {"Tiny", "integer", false},
}
local fields = host.fields("Goods")
eq(#fields, #expected, "one field per column")
for i, e in ipairs(expected) do
  eq(fields[i].name, e[1], "field " .. i .. " name")
  eq(fields[i].type, e[2], e[1] .. " type")
  eq(fields[i].mandatory, e[3], e[1] .. " mandatory")
end
eq(fields[2].length, 80, "alpha fields are 80 characters long")

eq(SybImportStructure(conn, "O'Brien"), -1, "import of a table whose name holds a quote")
local obrien = host.fields("O'Brien")
eq(#obrien, 1, "O'Brien has its one field")
eq(obrien[1].name, "Note", "O'Brien's field")

eq(SybImportStructure(conn, "Nothing"), 0, "a table that does not exist")
check(not host.table_number("Nothing"), "no host table for a missing server table")
eq(SybImportStructure(conn, "x' or name like '%"), 0, "a quote in the name cannot widen the look-up")
-- A host table of that name already exists: reported by name, not replaced,
-- and the result is the failure value. A 30-character name is taken whole.
run("create table pay (amount money null)")
host.table("pay", {{name = "x", type = "longint"}})
host.clear_alerts()
eq(SybImportStructure(conn, "pay"), 0, "an existing host table is a failure")
local alerts = host.alerts()
check(#alerts == 1 and alerts[1].params[1]:find("pay", 1, true), "the alert names the host table")
eq(#host.fields(host.table_number("pay")), 1, "the host table is left as it was")
run("create table abcdefghijklmnopqrstuvwxyz0123 (n int not null)")
eq(SybImportStructure(conn, "abcdefghijklmnopqrstuvwxyz0123"), -1, "a 30-character name")
check(host.table_number("abcdefghijklmnopqrstuvwxyz0123"), "the host table of the 30-character name")
SybClose(conn)
print("structure import: ok")
