-- Saving a link document from the link dialog (command 65) against tdslite:
-- a file of another type is replaced only when the user answers yes (No
-- leaves it byte for byte), a save that fails (a missing folder) is
-- reported with an alert naming the file and the file system's error, and
-- Save is offered only while a binding exists, since a document without
-- one gives no link.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()
local Items = host.table("Items", {{name = "id", type = "longint"}, {name = "name", type = "alpha", length = 80}})

local folder = os.tmpname()
os.remove(folder)
os.execute("mkdir -p " .. folder)
local function read(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local bytes = f:read("a")
  f:close()
  return bytes
end
local function write(path, bytes)
  local f = assert(io.open(path, "wb"))
  f:write(bytes)
  f:close()
end

-- Runs the link dialog: binds id to id, then `drive(d)`, then cancels.
local function dialog(drive)
  local seen = {}
  host.ui.on(13259, function(d)
    d:select(10, t.row_of(d, 10, "id"))
    d:select(11, t.row_of(d, 11, "id"))
    d:click(12)
    drive(d, seen)
    d:click(2)
  end)
  SybLinkDialog(login, "querydb", "items", Items)
  return seen
end

local function save_with_answer(d, path, answer)
  host.ui.file_answer("save", path)
  if answer then host.ui.on(13258, function(a) a:click(answer) end) end
  d:click(4)
end

-- A text file of the user's: No keeps it, Yes replaces it with a document.
local notes = folder .. "/notes.txt"
local text = "my notes, not a link document\n"
for _, case in ipairs({
  {2, text, "No leaves the file as it was"},
  {1, nil, "Yes replaces it"},
}) do
  write(notes, text)
  host.clear_alerts()
  dialog(function(d) save_with_answer(d, notes, case[1]) end)
  local alerts = host.alerts()
  t.eq(#alerts, 1, case[3] .. ": one question")
  t.eq(alerts[1].id, 13258, case[3] .. ": the question alert")
  t.check(alerts[1].params[1]:find("already exists", 1, true), case[3] .. ": the question " .. alerts[1].params[1])
  local bytes = read(notes)
  if case[2] then
    t.eq(bytes, case[2], case[3])
  else
    t.eq(bytes:sub(1, 4), "MROF", case[3] .. ": a link document now")
  end
end

-- Saving over a link document asks nothing; a new file asks nothing.
host.clear_alerts()
dialog(function(d) save_with_answer(d, notes) end)
dialog(function(d) save_with_answer(d, folder .. "/new.kvl") end)
t.eq(#host.alerts(), 0, "no question for a link document or a new file")
t.eq(read(folder .. "/new.kvl"):sub(1, 4), "MROF", "the new document")

-- A folder that does not exist: an alert names the file and the error.
local missing = folder .. "/no/such/folder/doc.kvl"
host.clear_alerts()
dialog(function(d) save_with_answer(d, missing) end)
local alerts = host.alerts()
t.eq(#alerts, 1, "the failed save is reported")
t.eq(alerts[1].id, 13257, "the information alert")
local said = alerts[1].params[1]
t.check(said:find(missing, 1, true) and said:find("does not exist", 1, true) and said:find("-43", 1, true),
        "the alert names the file and the file system's error: " .. said)

-- Save follows the bindings: off again after the last unbind.
local seen = dialog(function(d, s)
  s.bound = d:enabled(4)
  d:select(14, 1)
  d:click(15)
  s.unbound = d:enabled(4)
end)
t.eq(seen.bound, true, "Save with a binding")
t.eq(seen.unbound, false, "no Save without a binding")

os.execute("rm -rf " .. folder)
t.eq(t.reported(), "", "no plug-in message")
SybClose(admin)
print("link_dialog_save: ok")
