-- The link dialog (command 65) against tdslite, driven by host.ui: the
-- pop-ups and the three lists, bind (button and double click) and unbind,
-- a view clearing "updatable", a table change emptying the bindings and
-- discarding the query, the query builder with its clause preview, a key
-- condition and a clause finished in the SQL editor, saving a document and
-- loading one saved for another database, a field missing from the host
-- table, the copied Lua source (a clause with quotes and a line break)
-- recreating an equal link, OK giving the same rows as a link made by
-- commands 66, 69, 70 and 71, a link borrowing an open connection, the last
-- column bound, and the opening errors.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()
t.exec(admin, "create table stamped (k int not null, ts timestamp, v varchar(10) null)")
t.exec(admin, "create database otherdb")
t.eq(SybUseDatabase(admin, "otherdb"), 1, "use otherdb")
t.exec(admin, "create table parts (pid int not null, label varchar(20) null)")
t.eq(SybUseDatabase(admin, "querydb"), 1, "use querydb")

host.table("Other", {{name = "x", type = "longint"}})
local Items = host.table("Items", {
  {name = "id", type = "longint"},
  {name = "name", type = "alpha", length = 80},
  {name = "price", type = "real"},
  {name = "note", type = "alpha", length = 20},
})
local folder = os.tmpname()
os.remove(folder)
os.execute("mkdir -p " .. folder)

local function index_of(list, text)
  for i, v in ipairs(list) do if v == text then return i end end
  error("no " .. text .. " in {" .. table.concat(list, ",") .. "}", 2)
end

local function cells(d, item)
  local out = {}
  for i, row in ipairs(d:rows(item)) do out[i] = row.first .. "|" .. row.second .. (row.selected and "*" or "") end
  return table.concat(out, ";")
end

local function bind(d, column, field, double)
  d:select(10, t.row_of(d, 10, column))
  if double then
    d:select(11, t.row_of(d, 11, field), true)
  else
    d:select(11, t.row_of(d, 11, field))
    d:click(12)
  end
end

-- The rows a link reads, as "id name price" lines.
local function read_rows(link)
  host.new_record(Items)
  local rows = {}
  while SybLinkNextRow(link) == -1 do
    rows[#rows + 1] = string.format("%d %s %g", host.field("[Items]id"), host.field("[Items]name"), host.field("[Items]price"))
  end
  return table.concat(rows, "; ")
end

-- ---- the dialog --------------------------------------------------------------
local s = {}
local saved = folder .. "/items.link"
host.ui.on(13259, function(d)
  s.tables = d:menu(7)
  s.chosen = d:menu(7)[d:value(7)]
  s.host_tables = d:menu(9)
  s.host_chosen = d:menu(9)[d:value(9)]
  s.columns = cells(d, 10)
  s.fields = cells(d, 11)
  s.ok, s.bind, s.copy = d:enabled(1), d:enabled(12), d:enabled(17)

  -- The timestamp column of a table is never listed.
  d:popup(7, index_of(d:menu(7), "stamped"))
  s.stamped = cells(d, 10)
  d:popup(7, index_of(d:menu(7), "items"))

  bind(d, "id", "id")
  s.after_bind = {cells(d, 10), cells(d, 11), cells(d, 14), d:enabled(1), d:enabled(15), d:enabled(4)}
  bind(d, "name", "name", true)
  d:select(14, 1)
  d:click(15)
  s.after_unbind = {cells(d, 10), cells(d, 11), cells(d, 14), d:enabled(15)}
  bind(d, "id", "id")
  bind(d, "price", "price")
  d:click(16)
  s.updatable = d:value(16)
  host.ui.on(13260, function(b)  -- a query the table change discards
    b:select(9, t.row_of(b, 9, "id"), true)
    b:select(11, 9, true)
    b:click(1)
  end)
  d:click(3)

  -- A view: "updatable" cleared and disabled; the bindings and query go.
  d:popup(7, index_of(d:menu(7), "cheap"))
  s.view = {d:value(16), d:enabled(16), cells(d, 14), d:enabled(1), cells(d, 10)}
  d:popup(7, index_of(d:menu(7), "items"))
  s.back = d:enabled(16)
  bind(d, "id", "id")
  bind(d, "name", "name")
  bind(d, "price", "price")

  -- The query builder with the clause preview; a key condition; the clause
  -- handed to the SQL editor, which adds a line.
  host.ui.on(13260, function(b)
    s.discarded = t.texts(b, 6)
    b:select(9, t.row_of(b, 9, "price"), true)
    host.ui.on(13261, function(v) v:type(4, "50"); v:click(1) end)
    b:select(11, 3, true)
    b:click(13)
    b:select(9, t.row_of(b, 9, "name"), true)
    host.ui.on(13261, function(v) v:type(4, 'O\'Brien "q"'); v:click(1) end)
    b:select(11, 1, true)
    s.preview = b:text(15)
    host.ui.on(13266, function(k) k:popup(4, index_of(k:menu(4), "id")); k:type(6, "vKey"); k:click(1) end)
    b:click(18)
    host.ui.on(13264, function(e) e:type(3, "\ror id = 3"); e:click(1) end)
    b:click(3)
  end)
  d:click(3)

  -- Save a document, then copy the source code.
  host.ui.file_answer("save", saved)
  d:click(4)
  d:click(18)
  d:click(17)
  if arg[1] then d:shot(arg[1] .. "/link_dialog.png") end
  d:click(1)
end)
host.var("vKey", "longint")
host.set("vKey", 3)
host.set("OK", -1)
local link = SybLinkDialog(login, "querydb", "items", Items)
t.eq(host.get("OK"), 1, "OK after confirming")
t.check(link ~= 0, "the dialog made a link")

t.check(#s.tables >= 4, "the tables and views of querydb")
t.eq(s.chosen, "items", "the table named by the command is chosen")
t.eq(s.host_chosen, "Items", "the host table named by the command is chosen")
t.eq(s.columns, "id|int;name|varchar;price|money;weight|float;born|datetime;qty|tinyint;flag|bit;small|smallint",
     "the columns with their types")
t.eq(s.fields, "id|Long integer;name|Alpha;price|Real;note|Alpha", "the fields with their types")
t.eq(s.ok, false, "OK waits for a binding")
t.eq(s.bind, false, "Bind waits for a selection on both sides")
t.eq(s.copy, false, "Copy waits for a binding")
t.eq(s.stamped, "k|int;v|varchar", "no timestamp column")
t.eq(s.after_bind[1], "name|varchar*;price|money;weight|float;born|datetime;qty|tinyint;flag|bit;small|smallint",
     "the bound column left the list, the next one is selected")
t.eq(s.after_bind[2], "name|Alpha*;price|Real;note|Alpha", "the bound field left the list")
t.eq(s.after_bind[3], "id\tint|id\tLong integer*", "the binding")
t.eq(s.after_bind[4] and s.after_bind[5] and s.after_bind[6], true, "OK, Unbind and Save enabled")
t.eq(s.after_unbind[1], "price|money;weight|float;born|datetime;qty|tinyint;flag|bit;small|smallint;id|int*",
     "unbinding puts the column back at the end, selected")
t.eq(s.after_unbind[2], "price|Real;note|Alpha;id|Long integer*", "and the field")
t.eq(s.after_unbind[3], "name\tvarchar|name\tAlpha", "one binding left")
t.eq(s.after_unbind[4], false, "Unbind disabled")
t.eq(s.updatable, 1, "updatable checked")
t.eq(s.view[1], 0, "a view clears updatable")
t.eq(s.view[2], false, "and disables it")
t.eq(s.view[3], "", "the bindings are gone")
t.eq(s.view[4], false, "OK disabled again")
t.eq(s.view[5], "id|int;name|varchar", "the view's columns")
t.eq(table.concat(s.discarded, ","), "", "the table change discarded the query")
t.eq(s.back, true, "a table enables updatable again")
t.eq(s.preview, "where price < $50 or name = 'O''Brien \"q\"'", "the clause preview")

-- ---- OK gives the link that commands 66, 69, 70 and 71 build ---------------
local made = SybNewLink(login, "querydb", "items", false, true, 0)
t.check(SybLinkBind(made, "id", "[Items]id") == 1 and SybLinkBind(made, "name", "[Items]name") == 1 and
        SybLinkBind(made, "price", "[Items]price") == 1, "binding the link made by commands")
local clause = " price < $50 or name = 'O''Brien \"q\"'\ror id = 3"
SybLinkWhere(made, clause, "")
t.eq(read_rows(made), "1 O'Brien 12.5; 3 plain 3", "the rows of the clause alone")
t.eq(SybLinkKey(made, "id", "vKey"), 1, "the key condition")
local expected = read_rows(made)
t.eq(expected, "3 plain 3", "the rows of the link made by commands")
t.eq(read_rows(link), expected, "the dialog's link reads the same rows")
t.eq(t.reported(), "", "no message")

-- ---- the copied source, run by kivohost, recreates an equal link ------------
local source = host.ui.clipboard()
t.check(source:find("SybNewLink(vConnection, \"querydb\", \"items\", false, true, 0)", 1, true), source)
t.check(source:find("string.char(34)", 1, true), "a quote of the clause written as a code: " .. source)
t.check(source:find("string.char(13)", 1, true), "the clause's line break written as a code: " .. source)
t.check(source:find("SybLinkKey(vLink, \"id\", \"vKey\")", 1, true), "the key condition: " .. source)
vConnection = login
local chunk = assert(load(source, "copied source"))
chunk()
t.check(vLink ~= 0, "the copied source made a link")
t.eq(read_rows(vLink), expected, "the copied source's link reads the same rows")

-- ---- loading a document saved for another database ----------------------------
local other = folder .. "/parts.link"
host.ui.on(13259, function(d)
  host.ui.file_answer("save", other)
  d:popup(9, index_of(d:menu(9), "Other"))
  bind(d, "pid", "x")
  d:click(4)
  d:click(2)
end)
t.eq(SybLinkDialog(login, "otherdb", "parts", host.table_number("Other")), 0, "cancelled")
t.eq(host.get("OK"), 0, "OK after cancelling")

host.ui.on(13259, function(d)
  host.ui.file_answer("open", other)
  d:click(5)
  s.loaded = {d:menu(7)[d:value(7)], d:menu(9)[d:value(9)], cells(d, 14), d:enabled(1), cells(d, 10)}
  d:click(2)
end)
SybLinkDialog(login, "querydb", "items", Items)
t.eq(s.loaded[1], "parts", "the document's table in the other database")
t.eq(s.loaded[2], "Other", "the document's host table")
t.eq(s.loaded[3], "pid\tint|x\tLong integer", "the document's binding")
t.eq(s.loaded[4], true, "OK enabled by the loaded binding")
t.eq(s.loaded[5], "label|varchar", "the bound column stays out of the column list")

-- ---- a binding whose field the host table lacks is left out silently ------------
local function le32(n) return string.char(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, (n >> 24) & 0xFF) end
local function code(four) return four:reverse() end
local function pstr(text) return string.char(#text) .. text end
local function chunk(id, data) return code(id) .. le32(#data) .. data .. (#data % 2 == 1 and "\0" or "") end
local body = code("Cont") ..
  chunk("GLOB", string.char(Items & 0xFF, Items >> 8, 0, 0)) .. chunk("DBAS", pstr("querydb")) ..
  chunk("TABL", pstr("items")) ..
  chunk("BIND", pstr("id\tint") .. pstr("id\tLong integer")) ..
  chunk("BIND", pstr("name\tvarchar") .. pstr("gone\tAlpha"))
local gone = folder .. "/gone.link"
local file = assert(io.open(gone, "wb"))
file:write(code("FORM") .. le32(#body) .. body)
file:close()
local info = assert(io.open(folder .. "/.gone.link.finf", "wb"))  -- its type and creator
info:write(code("Cont") .. code("KVDB"))
info:close()
host.ui.on(13259, function(d)
  host.ui.file_answer("open", gone)
  d:click(5)
  s.gone = cells(d, 14)
  d:click(1)
end)
local partial = SybLinkDialog(login, "querydb", "items", Items)
t.eq(s.gone, "id\tint|id\tLong integer;name\tvarchar|gone\tAlpha", "both bindings listed")
t.check(partial ~= 0, "the link is made")
t.eq(t.reported(), "", "without a message")
host.new_record(Items)
host.set_field("[Items]name", "untouched")
t.eq(SybLinkNextRow(partial), -1, "a row through the partial link")
t.eq(host.field("[Items]id"), 1, "the bound field")
t.eq(host.field("[Items]name"), "untouched", "the field of the missing binding")
SybFreeLink(partial)

-- ---- an open connection, the last column bound, and the opening errors ---------
host.ui.on(13259, function(d)
  d:popup(7, index_of(d:menu(7), "cheap"))
  bind(d, "id", "id")
  bind(d, "name", "name")
  s.last = {cells(d, 10), d:enabled(12)}
  d:click(1)
end)
local borrowing = SybLinkDialog(admin, "querydb", "items", Items)
t.eq(s.last[1], "", "every column bound")
t.eq(s.last[2], false, "Bind disabled after the last column")
t.check(borrowing ~= 0, "a link on the open connection")
t.eq(read_rows(borrowing), "3 plain 0", "the view's rows through the connection's link")
SybFreeLink(borrowing)
t.exec(admin, "select 1")  -- the borrowed connection stays open
t.reported()
t.eq(SybLinkDialog(login, "", "items", Items), 0, "no database")
t.eq(t.reported(), "1065", "the missing database is reported")
t.eq(SybLinkDialog(login, "nosuchdb", "items", Items), -1, "a database that cannot be made current")

SybFreeLink(made)
SybFreeLink(link)
SybFreeLink(vLink)
os.execute("rm -rf " .. folder)
SybClose(admin)
print("query_link_dialog: ok")
