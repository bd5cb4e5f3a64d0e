-- Opens every dialog of the link and query features once with some content
-- and, when a folder is given (arg[1], window driver), keeps a picture of
-- each: the link dialog, the query builder with and without its preview,
-- the three value dialogs, the key condition (a field picked from the host
-- with shift+option) and the SQL editor.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()
local Items = host.table("Items", {{name = "id", type = "longint"}, {name = "name", type = "alpha", length = 80},
                                   {name = "price", type = "real"}})
local dir = arg[1]
local shots = {}
local function shot(d, name)
  if dir and d:shot(dir .. "/" .. name .. ".png") then shots[#shots + 1] = name end
end

local function row(d, item, text) return t.row_of(d, item, text) end

host.ui.on(13259, function(d)
  d:select(10, row(d, 10, "id")); d:select(11, row(d, 11, "id")); d:click(12)
  d:select(10, row(d, 10, "name")); d:select(11, row(d, 11, "name")); d:click(12)
  d:select(10, row(d, 10, "price"))
  shot(d, "link_dialog_13259")
  host.ui.on(13260, function(b)
    b:select(9, row(b, 9, "price"), true)
    host.ui.on(13261, function(v) v:type(4, "12.5"); v:click(1) end)
    b:select(11, 5, true)
    b:click(12)
    b:select(9, row(b, 9, "id"), true)
    host.ui.on(13262, function(v) v:type(4, "1"); v:type(5, "9"); shot(v, "value_range_13262"); v:click(1) end)
    b:select(11, 13, true)
    b:click(13)
    b:select(9, row(b, 9, "name"), true)
    host.ui.on(13263, function(v)
      v:type(3, "Smith"); v:click(5); v:type(3, "O'Brien"); v:click(5); v:type(3, "plain")
      shot(v, "value_list_13263"); v:click(1)
    end)
    b:select(11, 11, true)
    host.ui.field_at_point(function() return "Items", "name" end)
    host.ui.on(13266, function(k)
      k:popup(4, 1); k:type(6, "[Items]id")
      k:click(6, "shift", "option")  -- the host's field under the pointer, selected
      t.eq(k:text(6), "[Items]name", "the picked field")
      shot(k, "key_condition_13266"); k:click(1)
    end)
    b:click(18)
    shot(b, "query_builder_13260")
    b:click(1)
  end)
  d:click(3)
  d:click(1)
end)
local link = SybLinkDialog(login, "querydb", "items", Items)
t.check(link ~= 0, "the link dialog made a link")
SybFreeLink(link)

host.ui.on(13269, function(b)
  b:select(9, row(b, 9, "born"), true)
  host.ui.on(13261, function(v) v:type(4, "2024-01-01"); shot(v, "value_single_13261"); v:click(1) end)
  b:select(11, 3, true)
  shot(b, "query_builder_13269")
  b:click(1)
end)
local query = SybQueryBuilder(login, "querydb", "items", 0, false)
t.check(query ~= 0, "the builder made a query")

host.ui.on(13264, function(e)
  e:popup(7, 1)
  e:type(3, "select name, price\rfrom items\rwhere price > $5\rorder by name")
  shot(e, "sql_editor_13264")
  e:click(1)
end)
local text = SybSqlEditor(login, "querydb", "")
t.eq(text, "select name, price\rfrom items\rwhere price > $5\rorder by name", "the typed text")

t.eq(t.reported(), "", "no message")
SybClose(admin)
print("query_dialog_shots: ok " .. #shots .. " pictures")
