-- Row synchronisation between the fields of one host table and a server
-- table through tdslite: rows read one at a time (72) and as new records
-- made the table's selection (73, paged 10, 10, 5 of 25); update, insert and
-- delete written back; a change made by a second connection between the
-- read and the write caught as a conflict, leaving the server row as the
-- other connection left it, and the write succeeding after a new read.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.people(admin, 25)
local People = t.people_table()
local go = host["goto"]  -- goto is a Lua keyword
t.reported()

local link = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(link ~= 0, "SybNewLink failed")
for _, column in ipairs({"id", "name", "salary", "score"}) do
  assert(SybLinkBind(link, column, "[People]" .. column) == 1, "binding " .. column)
end

-- Command 72: rows of one select in turn, then -2, then a new select.
SybLinkWhere(link, "id <= 2", "")
host.new_record(People)
assert(SybLinkNextRow(link) == -1 and host.field("[People]id") == 1, "the first call reads row 1")
assert(SybLinkNextRow(link) == -1 and host.field("[People]id") == 2, "the second call reads row 2")
assert(SybLinkNextRow(link) == -2, "then no more rows")
assert(SybLinkNextRow(link) == -1 and host.field("[People]id") == 1, "the next call starts a new select")
SybLinkCancelSelect(link)
assert(host.records(People) == 0, "command 72 fills the current record and creates none")

-- Command 73 with a maximum: 10, 10 and 5 new records, each batch the selection.
SybLinkWhere(link, "", "")
local pages = {{-1, 10}, {-1, 10}, {1, 5}}
local seen = {}
for i, page in ipairs(pages) do
  local result = SybLinkFetchAll(link, 10)
  assert(result == page[1], string.format("page %d: result %d expected, got %d", i, page[1], result))
  local selection = host.selection(People)
  assert(#selection == page[2], string.format("page %d: %d records selected expected, got %d", i, page[2], #selection))
  for _, record in ipairs(selection) do
    go(People, record)
    local id = host.field("[People]id")
    assert(not seen[id], "row " .. id .. " fetched twice")
    seen[id] = record
  end
end
assert(host.records(People) == 25, "25 records created, got " .. host.records(People))
for id = 1, 25 do assert(seen[id], "row " .. id .. " never fetched") end
go(People, seen[25])
assert(host.field("[People]name") == "name 25" and host.field("[People]salary") == 250 and host.field("[People]score") == 12.5,
  "the fields of row 25 hold its values")
t.expect_reported({}, "fetching")

-- The last page remembered its rows only: rows of earlier pages need a new read.
go(People, seen[3])
assert(SybLinkFindRow(link) == 0, "row 3 belongs to an earlier call of command 73")
go(People, seen[22])
assert(SybLinkFindRow(link) == 1, "row 22 was read by the last call")

-- Update round trip, with a double quote and a single quote in the value.
host.set_field("[People]name", [[O'Brien says "hi"]])
host.set_field("[People]salary", 1234.5)
assert(SybLinkUpdate(link, 0, false) == 1, "updating row 22")
t.expect_reported({}, "update")
local row = t.rows(admin, "select name, salary from people where id = 22", 2)[1]
assert(row[1] == [[O'Brien says "hi"]], "the name reached the server unchanged, got " .. row[1])
assert(tonumber(row[2]) == 1234.5, "the salary reached the server, got " .. row[2])
assert(SybLinkUpdate(link, 0, false) == 0, "the remembered row served one update")
t.expect_reported({1032}, "a second update without a new read")

-- A conflict: another connection changes row 23 between the read and the update.
go(People, seen[23])
host.set_field("[People]name", "mine")
t.exec(admin, "update people set name = 'theirs' where id = 23")
assert(SybLinkUpdate(link, 0, false) == 0, "the update of a row changed since it was read fails")
t.expect_reported({1053}, "the conflict")
assert(t.value(admin, "select name from people where id = 23") == "theirs", "the server row is left as the other connection left it")
assert(host.field("[People]name") == "mine", "the host data is left unchanged")
assert(SybLinkUpdate(link, 0, false) == 0, "the failed update used up the remembered row")
t.expect_reported({1032}, "after a conflict the row must be read again")
SybLinkWhere(link, "id = 23", "")
assert(SybLinkNextRow(link) == -1, "reading row 23 again")
assert(host.field("[People]name") == "theirs", "the new read brings the other connection's change")
host.set_field("[People]name", "mine after all")
assert(SybLinkUpdate(link, 0, false) == 1, "the update after a new read succeeds")
assert(t.value(admin, "select name from people where id = 23") == "mine after all", "the retried update reached the server")
SybLinkCancelSelect(link)

-- Delete, a second delete of the same row, and a delete conflict.
SybLinkWhere(link, "id in (24, 25)", "")
assert(SybLinkFetchAll(link, 0) == 1, "reading rows 24 and 25")
go(People, host.selection(People)[1])
local first = host.field("[People]id")
assert(SybLinkDelete(link, 0, false) == 1, "deleting row " .. first)
assert(t.value(admin, "select count(*) from people where id = " .. first) == "0", "the row is gone from the server")
assert(SybLinkDelete(link, 0, false) == 0, "the deleted row is forgotten")
t.expect_reported({1032}, "a second delete")
go(People, host.selection(People)[2])
local second = host.field("[People]id")
t.exec(admin, "update people set score = 99 where id = " .. second)
assert(SybLinkDelete(link, 0, true) == 0, "deleting a row changed since it was read")
t.expect_reported({1051}, "the delete conflict")
assert(tonumber(t.value(admin, "select score from people where id = " .. second)) == 99, "the changed row stays")

-- Insert from a new record; a float column is written with "$" before it.
host.new_record(People)
host.set_field("[People]id", 100)
host.set_field("[People]name", "newcomer")
host.set_field("[People]salary", 12.25)
host.set_field("[People]score", 2.5)
assert(SybLinkInsert(link, 0, false) == 1, "inserting row 100")
row = t.rows(admin, "select name, salary, score from people where id = 100", 3)[1]
assert(row and row[1] == "newcomer" and tonumber(row[2]) == 12.25 and tonumber(row[3]) == 2.5,
  "the inserted row holds the record's values")
assert(SybLinkInsert(link, 0, true) == 0, "inserting the same key twice fails on the unique index")
t.expect_reported({}, "a failed insert reports through the server's message only")

-- A column whose type cannot be written: the statement is not sent.
t.exec(admin, "create table docs (id int not null, body text null)")
t.exec(admin, "create unique index docs_id on docs(id)")
t.exec(admin, "insert docs (id, body) values (1, 'long text')")
local docs = SybNewLink(login, "linkdb", "docs", true, false, 0)
host.var("DocId", "longint")
host.var("DocBody", "text")
assert(SybLinkBind(docs, "id", "DocId") == 1 and SybLinkBind(docs, "body", "DocBody") == 1)
SybLinkNextRow(docs)
t.reported()
assert(SybLinkUpdate(docs, 1, false) == -1, "a text column cannot be updated through a link")
t.expect_reported({1007}, "an unwritable column type")
assert(SybLinkUpdate(docs, 1, false) == -1, "the abandoned update kept the remembered row (no 1032)")
t.expect_reported({1007}, "the second attempt")
SybFreeLink(docs)
SybFreeLink(link)
t.reported()
print("link_sync_fields: ok")
