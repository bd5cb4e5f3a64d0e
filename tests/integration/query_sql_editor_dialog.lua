-- The SQL editor through command 86 against tdslite, driven by host.ui: the
-- caller's text untouched by cancelling (also after a change), insertion of
-- column names and keywords at the caret, revert, Return and Enter, the
-- table pop-up, OK only after a change, and the host variable OK.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()

local LEFT, ENTER = string.char(28), string.char(3)

local function edit(handle, text, drive)
  local seen = {}
  host.ui.on(13264, function(d) drive(d, seen) end)
  host.set("OK", -1)
  local edited = SybSqlEditor(handle, "querydb", text)
  return edited, host.get("OK"), seen
end

-- Opening and cancelling: the text byte for byte, OK 0; OK starts disabled.
local original = "select *\rfrom items\rwhere name = 'x'"
local edited, ok, seen = edit(login, original, function(d, s)
  s.ok_enabled, s.revert_enabled = d:enabled(1), d:enabled(11)
  s.text = d:text(3)
  s.tables = d:menu(7)
  s.columns = t.texts(d, 8)
  s.keywords = t.texts(d, 10)
  d:key(ENTER)  -- OK is disabled: Enter does nothing
  s.after_enter = d:text(3)
  d:click(2)
end)
t.eq(edited, original, "a cancelled editor leaves the text")
t.eq(ok, 0, "OK after cancelling")
t.eq(seen.ok_enabled, false, "OK before any change")
t.eq(seen.revert_enabled, false, "Revert before any change")
t.eq(seen.text, original, "the text area shows the caller's text")
t.check(#seen.tables >= 3, "the pop-up lists the tables and views")
-- With no table name the first table of the pop-up is shown.
local first = seen.tables[1]
t.check(#seen.columns > 0, "the columns of " .. first .. " are listed")
t.eq(seen.keywords[1], "select", "the first keyword")

-- A change, then Cancel: still the caller's text.
edited, ok = edit(admin, original, function(d) d:type(3, "zzz"); d:click(2) end)
t.eq(edited, original, "cancel after a change leaves the text")
t.eq(ok, 0, "OK after cancelling a change")

-- Column and keyword lists insert at the caret with a blank after them.
local items_row
edited, ok, seen = edit(admin, "where ", function(d, s)
  local items = 0
  for i, name in ipairs(d:menu(7)) do if name == "items" then items = i end end
  d:popup(7, items)
  s.columns = t.texts(d, 8)
  d:select(8, t.row_of(d, 8, "price"), true)
  d:select(10, t.row_of(d, 10, "is null"), true)
  for _ = 1, #"is null " do d:key(LEFT) end
  d:select(10, t.row_of(d, 10, "not"), true)
  s.enabled = d:enabled(1)
  d:click(1)
end)
t.eq(table.concat(seen.columns, ","), "id,name,price,weight,born,qty,flag,small", "columns of items")
t.eq(edited, "where price not is null ", "names inserted at the caret")
t.eq(ok, 1, "OK after confirming")
t.eq(seen.enabled, true, "OK enabled by the first change")

-- Revert puts the text back; leaving with OK then saves nothing but sets OK.
edited, ok, seen = edit(admin, "abc", function(d, s)
  d:key("x")
  s.changed = d:text(3)
  d:click(11)
  s.reverted, s.revert_enabled, s.ok_enabled = d:text(3), d:enabled(11), d:enabled(1)
  d:click(1)
end)
t.eq(seen.changed, "abcx", "the typed key")
t.eq(seen.reverted, "abc", "the text after revert")
t.eq(seen.revert_enabled, false, "Revert disabled after reverting")
t.eq(seen.ok_enabled, true, "OK keeps its state after reverting")
t.eq(edited, "abc", "nothing saved after a revert")
t.eq(ok, 1, "OK is 1 when left with OK")

-- Return inserts a line break; Enter confirms once the text changed.
edited, ok = edit(admin, "a", function(d) d:key("\r"); d:key("b"); d:key(ENTER) end)
t.eq(edited, "a\rb", "Return breaks the line, Enter confirms")
t.eq(ok, 1, "OK after Enter")

-- Ctrl+. cancels.
edited, ok = edit(admin, "keep", function(d) d:key("x"); d:key(".", "cmd") end)
t.eq(edited, "keep", "Ctrl+. cancels")
t.eq(ok, 0, "OK after Ctrl+.")

t.eq(t.reported(), "", "no message reported")
SybClose(admin)
print("query_sql_editor_dialog: ok")
