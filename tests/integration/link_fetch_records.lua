-- Command 73 into host records in quantity: more rows than the host writes
-- in one batch of saved records, every record then seen by host.records,
-- host.selection and goto; a second call adds records of its own; a row
-- whose record the host refuses (a unique field) ends the call with the
-- records before it kept, and the next call goes on after that row.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()
local go = host["goto"]  -- goto is a Lua keyword

local login = t.login()
local admin = t.open(login)
t.exec(admin, "create database linkdb")
assert(SybUseDatabase(admin, "linkdb") == 1, "cannot use linkdb")
t.exec(admin, "create table many (n int not null, name varchar(20) null, code int null)")
local batch = {}
for n = 1, 1024 do batch[#batch + 1] = string.format("insert many values (%d, 'row %d', %d)", n, n, n) end
for i = 1, #batch, 128 do t.exec(admin, table.concat(batch, " ", i, i + 127)) end
local have = 1024
while have < 8192 do
  t.exec(admin, string.format("insert many select n + %d, name, code + %d from many", have, have))
  have = have * 2
end
t.exec(admin, "insert many select n + 8192, name, code + 8192 from many where n <= 1858")
assert(t.value(admin, "select count(*) from many") == "10050", "the server table holds 10,050 rows")

local Many = host.table("Many", {{name = "n", type = "longint"}, {name = "name", type = "alpha", length = 20},
                                 {name = "code", type = "longint", unique = true}})
local link = SybNewLink(login, "linkdb", "many", false, false, 0)
assert(link ~= 0, "SybNewLink failed")
for _, column in ipairs({"n", "name", "code"}) do
  assert(SybLinkBind(link, column, "[Many]" .. column) == 1, "binding " .. column)
end
t.reported()

local function expectRecord(record, n)
  go(Many, record)
  assert(host.field("[Many]n") == n and host.field("[Many]code") == n,
    string.format("record %d holds row %d, got %s", record, n, tostring(host.field("[Many]n"))))
end

-- Every row in one call.
assert(SybLinkFetchAll(link, 0) == 1, "fetching 10,050 rows")
assert(host.records(Many) == 10050, "10,050 records, got " .. host.records(Many))
local selection = host.selection(Many)
assert(#selection == 10050, "the selection holds every new record, got " .. #selection)
for i, record in ipairs(selection) do assert(record == i, "record numbers 1 to 10,050, got " .. record .. " at " .. i) end
expectRecord(1, 1)
expectRecord(10001, 10001)
expectRecord(10050, 10050)
assert(host.field("[Many]name") == "row 834", "the name of row 10,050 (copied from row 834), got " .. host.field("[Many]name"))
t.expect_reported({}, "fetching every row")

-- A second call (after the records are deleted: the codes are unique) makes
-- records numbered after the first call's.
host.delete_records(Many)
SybLinkWhere(link, "n > 10040", "")
assert(SybLinkFetchAll(link, 0) == 1, "fetching 10 more rows")
selection = host.selection(Many)
assert(#selection == 10 and selection[1] == 10051 and selection[10] == 10060, "the second call's records are the selection")
assert(host.records(Many) == 10, "10 records after the second call, got " .. host.records(Many))
expectRecord(10051, 10041)

-- Row 20 carries the code of row 10, which the host's unique field refuses.
host.delete_records(Many)
t.exec(admin, "update many set code = 10 where n = 20")
SybLinkWhere(link, "n <= 30", "")
assert(SybLinkFetchAll(link, 0) == 0, "a refused record ends the call with 0")
t.expect_reported({}, "a refused record")
assert(host.records(Many) == 19, "the 19 records before the refused one are kept, got " .. host.records(Many))
selection = host.selection(Many)
assert(#selection == 19 and selection[1] == 10061 and selection[19] == 10079, "they stay in the selection")
expectRecord(10079, 19)
assert(SybLinkFetchAll(link, 0) == 1, "the next call reads the rows after the refused one")
selection = host.selection(Many)
assert(#selection == 10 and selection[1] == 10080, "rows 21 to 30 are the selection, got " .. #selection)
expectRecord(10080, 21)
assert(host.records(Many) == 29, "29 records in all, got " .. host.records(Many))

SybFreeLink(link)
SybClose(admin)
print("link fetch records ok")
