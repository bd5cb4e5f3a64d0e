-- Pictures of every dialog and window a person meets: the login dialog,
-- the debug window with its severity dialog and about box, the toolkit's
-- question and information alerts, the export and import choices and the
-- message window of structure transfer, the link dialog and the query
-- dialogs (builder, condition values, key condition, SQL editor). Each is
-- driven through host.ui and saved as a PNG in the folder given as argument 1
-- (window driver; tools/demo.sh --screens).
local folder = assert(arg[1], "usage: kivohost --ui window examples/screens.lua FOLDER")
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
local written = {}

local function shot(d, name)
  local path = folder .. "/" .. name .. ".png"
  assert(d:shot(path), "no picture of " .. name)
  written[#written + 1] = path
end

-- The login dialog, filled in as a person would.
local function choose(d, item, text)
  for i, entry in ipairs(d:menu(item)) do
    if entry == text then d:popup(item, i) return end
  end
end
host.ui.on(13256, function(d)
  choose(d, 4, server)
  d:type(6, user)
  d:type(8, password)
  shot(d, "login_dialog")
  d:click(1)
end)
local login = SybLoginDialog()
assert(login ~= 0, "the login dialog gave no login record")
local conn = SybOpen(login)
assert(conn ~= 0, "cannot connect")

-- The debug window with some trace text.
SybOpenDebugWindow()
SybCmd(conn, "select name from sysobjects")
SybSqlExec(conn)
while SybResults(conn) == 1 do while SybNextRow(conn) == -1 do end end
local w = assert(host.ui.window("DB-Library Trace"), "the debug window")
local path = folder .. "/debug_window.png"
assert(w:shot(path), "no picture of the debug window")
written[#written + 1] = path

host.ui.on(13270, function(d) shot(d, "debug_severity_dialog") d:click(2) end)
w:menu(13258, 6)
host.ui.on(13272, function(d) shot(d, "debug_about_box") d:click(1) end)
w:menu(13256, 1)

-- The question alert: a log file chosen over a file of another kind.
local other = folder .. "/not-a-text-file.dat"
local f = assert(io.open(other, "wb"))
f:write("\0\1")
f:close()
host.ui.on(13258, function(d) shot(d, "question_alert") d:click(2) end)
host.ui.file_answer("save", other)
w:menu(13257, 1)
os.remove(other)

-- The server answers every change of database (also a connection's first)
-- with message 5701 "Changed database context", which the server message
-- alert shows from here on: acknowledged as a person would.
host.ui.always(13268, function(d) d:click(1) end)

-- The export and import choices of structure transfer.
host.table("Crew", {{name = "Name", type = "alpha", length = 30}})
host.ui.on(13265, function(d)
  d:popup(4, #d:menu(4)); d:popup(6, 1)  -- a person's choices, so OK is enabled
  shot(d, "export_choice") d:click(2)
end)
SybExportStructure(conn, "", 0)
host.ui.on(13273, function(d)
  if #d:menu(3) > 0 then d:popup(3, 1) end  -- the current database may hold no table
  shot(d, "import_choice") d:click(2)
end)
SybImportStructure(conn, "")

-- The message window of structure transfer.
SybMessageWindowText("Creating the server table for Crew")
local messages = assert(host.ui.window("Msgs DBLib"), "the message window")
path = folder .. "/message_window.png"
assert(messages:shot(path), "no picture of the message window")
written[#written + 1] = path
SybMessageWindowClose()

-- The link dialog and the query dialogs on a small table of the server:
-- the link dialog with a pair bound, the query builder with its clause
-- preview (and the range and list values and the key condition it opens),
-- the builder of SybQueryBuilder with the single-value dialog, and the SQL
-- editor with a statement typed.
local function run(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, sql)
  while SybResults(conn) == 1 do while SybNextRow(conn) == -1 do end end
end
run("create table planets (name varchar(20) not null, moons int not null, radius float null)")
run("insert planets values ('Earth', 1, 6371.0)")
local Planet = host.table("Planet", {{name = "Name", type = "alpha", length = 20}, {name = "Moons", type = "longint"}})
local database = SybName(conn)
local function row(d, item, text)
  for i, r in ipairs(d:rows(item)) do
    if r.shown_first == text then return i end
  end
  error("no " .. text .. " in list " .. item)
end
host.ui.on(13259, function(d)
  d:select(10, row(d, 10, "name")); d:select(11, row(d, 11, "Name")); d:click(12)
  d:select(10, row(d, 10, "moons"))
  host.ui.on(13260, function(b)
    b:select(9, row(b, 9, "moons"), true)
    host.ui.on(13262, function(v) v:type(4, "1"); v:type(5, "9"); shot(v, "condition_range") v:click(1) end)
    b:select(11, 13, true)  -- "is between"
    b:click(12)
    b:select(9, row(b, 9, "name"), true)
    host.ui.on(13263, function(v)
      v:type(3, "Earth"); v:click(5); v:type(3, "Mars"); v:click(5)
      shot(v, "condition_list") v:click(1)
    end)
    b:select(11, 11, true)  -- "is in the list"
    host.ui.on(13266, function(k) k:popup(4, 1); k:type(6, "[Planet]Name"); shot(k, "key_condition") k:click(1) end)
    b:click(18)
    shot(b, "query_builder_preview")
    b:click(1)
  end)
  d:click(3)
  shot(d, "link_dialog")
  d:click(2)
end)
SybLinkDialog(login, database, "planets", Planet)
host.ui.on(13269, function(b)
  b:select(9, row(b, 9, "radius"), true)
  host.ui.on(13261, function(v) v:type(4, "3000.5"); shot(v, "condition_value") v:click(1) end)
  b:select(11, 5, true)  -- "is greater than"
  shot(b, "query_builder")
  b:click(2)
end)
SybQueryBuilder(login, database, "planets", 0, false)
host.ui.on(13264, function(e)
  e:type(3, "select name, moons\rfrom planets\rwhere moons > $0\rorder by name")
  shot(e, "sql_editor")
  e:click(2)
end)
SybSqlEditor(login, database, "")

SybCloseDebugWindow()
SybClose(conn)
for _, p in ipairs(written) do print(p) end
for _, name in ipairs({"export_choice", "import_choice"}) do
  local seen = false
  for _, p in ipairs(written) do seen = seen or p:find(name, 1, true) ~= nil end
  if not seen then print("note: the " .. name:gsub("_", " ") .. " dialog did not open") end
end
