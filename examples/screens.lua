-- Pictures of every dialog and window a person meets: the login dialog,
-- the debug window with its severity dialog and about box, the toolkit's
-- question and information alerts, and the export and import choices and
-- the message window of structure transfer. Each is driven through host.ui and saved as a PNG in
-- the folder given as argument 1 (window driver; tools/demo.sh --screens).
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

-- The export and import choices of structure transfer.
host.table("Crew", {{name = "Name", type = "alpha", length = 30}})
host.ui.on(13265, function(d) shot(d, "export_choice") d:click(2) end)
SybExportStructure(conn, "", 0)
host.ui.on(13273, function(d) shot(d, "import_choice") d:click(2) end)
SybImportStructure(conn, "")

-- The message window of structure transfer.
SybMessageWindowText("Creating the server table for Crew")
local messages = assert(host.ui.window("Msgs DBLib"), "the message window")
path = folder .. "/message_window.png"
assert(messages:shot(path), "no picture of the message window")
written[#written + 1] = path
SybMessageWindowClose()

SybCloseDebugWindow()
SybClose(conn)
for _, p in ipairs(written) do print(p) end
for _, name in ipairs({"export_choice", "import_choice"}) do
  local seen = false
  for _, p in ipairs(written) do seen = seen or p:find(name, 1, true) ~= nil end
  if not seen then print("note: the " .. name:gsub("_", " ") .. " dialog did not open") end
end
