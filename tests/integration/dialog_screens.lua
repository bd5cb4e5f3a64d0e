-- Every dialog, alert and window of the login and structure transfer, shown
-- with typical content; on the window driver each is saved as a PNG in the
-- folder given as the first argument (a person looks at them). Headless the
-- same steps run without pictures.
-- Needs a server: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check, eq = t.check, t.eq
local shots = arg[1]
-- Server notes (the database changed) go to a method, not to alerts that
-- would wait for a person on the window driver.
host.method("ServerNote", function() end)
SybSetMessageMethod("ServerNote")
local conn, login = t.connect()

local function shot(d, name)
  if shots then check(d:shot(shots .. "/" .. name .. ".png"), "a picture of " .. name) end
end
local function index_of(list, text)
  for i, v in ipairs(list) do if v == text then return i end end
end

-- The login dialog with a user name and a password typed.
host.ui.on(13256, function(d)
  d:type(6, "alice")
  d:type(8, "not shown")
  d:click(10)
  shot(d, "login_dialog")
  d:click(2)
end)
eq(SybLoginDialog(), 0, "login dialog cancelled")

-- The export choice with both pop-ups chosen, then the question alert of
-- an existing table, and the information alert of a view of that name.
t.batch(conn, "create database screensdb")
host.table("Order Lines", {{name = "Quantity", type = "integer"}, {name = "Note", type = "alpha", length = 40}})
local function export_through_dialog(database)
  host.ui.on(13265, function(d)
    d:popup(4, index_of(d:menu(4), "Order Lines"))
    d:popup(6, index_of(d:menu(6), database))
    shot(d, "export_choice")
    d:click(1)
  end)
  return SybExportStructure(login, "", 0)
end
eq(export_through_dialog("screensdb"), 1, "exported")
host.ui.on(13258, function(d) shot(d, "question_alert"); d:click(2) end)
eq(export_through_dialog("screensdb"), 0, "replacing declined")
t.batch(conn, "use screensdb")
t.batch(conn, "drop table Order_Lines")
t.batch(conn, "create view Order_Lines as select name from sysobjects")
host.ui.on(13257, function(d) shot(d, "information_alert"); d:click(1) end)
eq(export_through_dialog("screensdb"), 0, "a view is never replaced")

-- The import choice with a table chosen.
t.batch(conn, "create table Shipments (id int not null, sent datetime null)")
host.ui.on(13273, function(d)
  d:popup(3, index_of(d:menu(3), "Shipments"))
  shot(d, "import_choice")
  d:click(2)
end)
eq(SybImportStructure(conn, ""), 0, "import cancelled")

-- The message window.
SybMessageWindowText("Creating the server table for Order Lines")
local w = host.ui.window("Msgs DBLib")
check(w, "the message window")
if shots then check(w:shot(shots .. "/message_window.png"), "a picture of the message window") end
SybMessageWindowClose()
SybClose(conn)
print("dialog screens ok")
