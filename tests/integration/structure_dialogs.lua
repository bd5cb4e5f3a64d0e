-- The choice dialogs of structure transfer and the message window through
-- host.ui: export (a host table and a database, OK only with both chosen)
-- and import (a server table, OK from the start), their cancel, and the
-- "Msgs DBLib" window of commands 81 to 83 in its place.
-- Needs a server: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check, eq = t.check, t.eq
local conn, login = t.connect()
t.batch(conn, "create database choicedb")

host.table("Unnamed later", {{name = "X", type = "integer"}})
local parts = host.table("Parts", {{name = "Code", type = "alpha", length = 12}, {name = "Weight", type = "real"}})

local function index_of(list, text)
  for i, v in ipairs(list) do if v == text then return i end end
  return nil
end

-- Export: OK disabled until both pop-ups have a choice.
local seen = {}
host.ui.on(13265, function(d)
  seen.ok_at_start = d:enabled(1)
  seen.tables = d:menu(4)
  seen.databases = d:menu(6)
  d:popup(4, index_of(seen.tables, "Parts"))
  seen.ok_with_table = d:enabled(1)
  d:popup(6, index_of(seen.databases, "choicedb"))
  seen.ok_with_both = d:enabled(1)
  d:click(1)
end)
eq(SybExportStructure(login, "", 0), 1, "export through the dialog")
eq(seen.ok_at_start, false, "OK disabled at first")
eq(seen.ok_with_table, false, "still disabled with only the table")
eq(seen.ok_with_both, true, "enabled with both")
check(index_of(seen.tables, "Parts") and index_of(seen.tables, "Unnamed later"), "the host tables are listed")
check(index_of(seen.databases, "master") and index_of(seen.databases, "choicedb"), "the databases are listed")
eq(host.get("OK"), 1, "OK is 1")
eq(SybUseDatabase(conn, "choicedb"), 1, "use choicedb")
host.array("names", "string", 40)
SybListTables(conn, "choicedb", "names", "")
check(index_of(host.get("names"), "Parts"), "the table was made in the chosen database")

host.ui.on(13265, function(d) d:key(".", "cmd") end)
eq(SybExportStructure(login, "", 0), -1, "cancelled")
eq(host.get("OK"), 0, "OK is 0 after cancel")

-- Import: the server's tables in the pop-up; OK from the start.
t.batch(conn, "create table Bolts (size int not null, label varchar(20) null)")
local import = {}
host.ui.on(13273, function(d)
  import.ok_at_start = d:enabled(1)
  import.value_at_start = d:value(3)
  import.tables = d:menu(3)
  d:popup(3, index_of(import.tables, "Bolts"))
  d:click(1)
end)
eq(SybImportStructure(conn, ""), -1, "imported through the dialog")
eq(import.ok_at_start, true, "OK enabled from the start")
eq(import.value_at_start, 0, "no table chosen at first")
check(index_of(import.tables, "Parts") and index_of(import.tables, "Bolts"), "tables of the current database")
check(host.table_number("Bolts"), "the host table was created")

host.ui.on(13273, function(d) d:click(1) end)
eq(SybImportStructure(conn, ""), 0, "OK without a choice imports nothing")
eq(host.get("OK"), 1, "but OK is 1")
host.ui.on(13273, function(d) d:click(2) end)
eq(SybImportStructure(conn, ""), 0, "cancel")
eq(host.get("OK"), 0, "OK is 0")

-- The message window: shown by command 82 whatever command 81 says, in its place, closed by 83.
SybMessageWindowOn(false)
SybMessageWindowText("Copying rows...")
local w = host.ui.window("Msgs DBLib")
check(w, "the message window is open")
eq(w:text(), "Copying rows...", "its text")
local l, top, width, height = w:place()
eq(top, 60 + 15, "60 pixels down and 15 in")
eq(l, 15, "15 pixels in")
eq(height, 35, "35 pixels high")
eq(width <= 512, true, "at most 512 wide")
SybMessageWindowText("Done.")
eq(host.ui.window("Msgs DBLib"):text(), "Done.", "the latest text replaces the previous one")
SybMessageWindowClose()
eq(host.ui.window("Msgs DBLib"), nil, "closed")
SybMessageWindowOn(true)
SybClose(conn)
print("structure dialogs ok")
