-- A link's writes inside the server transaction "QX_Tran" through tdslite:
-- a rollback of the whole transaction, a commit, a save point rolled back
-- to (with a blank in its name), and the commit that freeing the link makes.
-- Without transactions commands 77 and 78 return 0.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.people(admin, 6)
local People = t.people_table()
local go = host["goto"]  -- goto is a Lua keyword
t.reported()

local plain = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(SybLinkCommit(plain) == 0, "commit on a link without transactions")
assert(SybLinkRollback(plain, "") == 0, "rollback on a link without transactions")
assert(SybLinkSavePoint(plain, "p") == 0, "save point on a link without transactions")
SybFreeLink(plain)
t.expect_reported({}, "transaction commands on a link without transactions")

local link = SybNewLink(login, "linkdb", "people", true, true, 0)
assert(link ~= 0, "SybNewLink failed")
assert(SybLinkBind(link, "id", "[People]id") == 1 and SybLinkBind(link, "name", "[People]name") == 1, "binding")
assert(SybLinkFetchAll(link, 0) == 1, "reading all six rows")
local record = {}
for _, r in ipairs(host.selection(People)) do
  go(People, r)
  record[host.field("[People]id")] = r
end

local function rename(id, name)
  go(People, record[id])
  host.set_field("[People]name", name)
  assert(SybLinkUpdate(link, 0, false) == 1, "updating row " .. id .. " in the transaction")
end
local function server_name(id) return t.value(admin, "select name from people where id = " .. id) end

-- Rollback of the whole transaction; a new one begins at once.
rename(1, "rolled back")
assert(SybLinkRollback(link, "") == 1, "rolling back QX_Tran")
assert(server_name(1) == "name 1", "the rolled-back update is undone")

-- Commit.
rename(2, "committed")
assert(SybLinkCommit(link) == 1, "committing QX_Tran")
assert(server_name(2) == "committed", "the committed update is on the server")

-- A save point: the update after it is undone, the one before it kept.
rename(3, "before the save point")
assert(SybLinkSavePoint(link, "my point") == 1, "setting a save point whose name has a blank")
rename(4, "after the save point")
assert(SybLinkRollback(link, "my point") == 1, "rolling back to the save point")
assert(SybLinkCommit(link) == 1, "committing the rest")
assert(server_name(3) == "before the save point", "the update before the save point is kept")
assert(server_name(4) == "name 4", "the update after the save point is undone")
assert(SybLinkRollback(link, "no such point") == 0, "rolling back to an unknown save point fails")
t.reported()

-- Freeing the link commits its open transaction.
rename(5, "committed by freeing")
SybFreeLink(link)
assert(server_name(5) == "committed by freeing", "freeing the link commits")

-- A save point before any write opens the write connection and its transaction.
local early = SybNewLink(login, "linkdb", "people", true, true, 0)
assert(SybLinkSavePoint(early, "first") == 1, "a save point as the first write command")
assert(SybLinkRollback(early, "first") == 1, "rolling back to it")
SybFreeLink(early)
t.expect_reported({}, "transactions")
print("link_transactions: ok")
