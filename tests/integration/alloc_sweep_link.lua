-- Allocation failures through the table link: a fetch of every row into new
-- records (command 73) and a link document opened by command 67. Each run
-- succeeds with every row (or a link that reads), or answers 0 with a
-- message.
LINK_SUPPORT_AS_LIBRARY = true
local dir = (debug.getinfo(1, "S").source:match("^@(.*/)") or "./")
local t = dofile(dir .. "link_support.lua")
local s = dofile(dir .. "_alloc_sweep.lua")

local login = t.login()
local admin = t.open(login)
t.people(admin, 12)
local People = t.people_table()
s.capture()

-- ---- command 73 into records ----------------------------------------------------
local link = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(link ~= 0, "SybNewLink failed")
for _, column in ipairs({"id", "name", "salary", "score"}) do
  assert(SybLinkBind(link, column, "[People]" .. column) == 1, "binding " .. column)
end
s.sweep({
  name = "command 73 into records",
  reset = function()
    SybLinkCancelSelect(link)
    host.delete_records(People)
  end,
  run = function() return SybLinkFetchAll(link, 0) end,
  ok = function(result)
    if result ~= 1 then return nil, "result " .. tostring(result) end
    if host.records(People) ~= 12 then return nil, host.records(People) .. " records" end
    return true
  end,
  failed = function(result) return result == 0 end,
})
SybFreeLink(link)

-- ---- command 67: a link document of the current folder ---------------------------------
local document = "alloc_sweep_people.kvl"
local number = host.table_number("People")
t.write_document(document, t.group("FORM", "Cont",
  t.chunk("GLOB", string.char(number & 0xFF, number >> 8, 1, 0)),
  t.chunk("DBAS", t.pstr("linkdb")),
  t.chunk("TABL", t.pstr("people")),
  t.bind("id", "int", "id", "Longint"),
  t.bind("name", "varchar", "name", "Alpha"),
  t.chunk("WHER", t.group("FORM", "WHER", t.chunk("WHRT", "id <= 3")))))
local opened = 0
s.sweep({
  name = "command 67 opening a link document",
  reset = function()
    if opened ~= 0 then SybFreeLink(opened) end
    opened = 0
  end,
  run = function()
    opened = SybOpenLinkDocument(login, document, 0)
    return opened
  end,
  ok = function(result)
    if result == 0 then return nil, "no link" end
    host.new_record(People)
    local ids = {}
    while SybLinkNextRow(result) == -1 do ids[#ids + 1] = host.field("[People]id") end
    if table.concat(ids, ",") ~= "1,2,3" then return nil, "the link reads rows " .. table.concat(ids, ",") end
    return true
  end,
  -- No link; or, as documented, a link without the binding that was refused
  -- (the refusal is reported with the memory message and the reading goes on).
  failed = function(result) return result == 0 or s.reported() end,
})
os.remove(document)
os.remove("." .. document .. ".finf")
print("allocation sweep of the link ok")
