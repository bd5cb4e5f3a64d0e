-- Names and values that could change a statement, end to end through
-- tdslite: a table and columns whose names hold blanks and quotes are
-- linked, read, keyed, updated, inserted into and deleted from; values that
-- look like Transact-SQL stay values; a name that cannot be delimited is refused.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.exec(admin, "create database linkdb")
assert(SybUseDatabase(admin, "linkdb") == 1)
t.exec(admin, [[create table [odd o'table] ([key col] int not null, [it's "name"] varchar(60) null)]])
t.exec(admin, [[create unique index odd_key on [odd o'table] ([key col])]])
t.exec(admin, [[insert [odd o'table] values (1, 'one')]])
t.exec(admin, [[insert [odd o'table] values (2, 'two')]])
t.exec(admin, "create table guard (n int not null)")
t.reported()

local Odd = host.table("Odd", {{name = "k", type = "longint"}, {name = "n", type = "alpha", length = 60}})
local link = SybNewLink(login, "linkdb", "odd o'table", true, false, 0)
assert(link ~= 0, "a table whose name holds a blank and a quote can be linked")
t.expect_reported({}, "creating the link")
assert(#t.rows(admin, [[select name from syscolumns where id = object_id('odd o''table') and name = 'timestamp']], 1) == 1,
  "the timestamp column was added to the oddly named table")
assert(SybLinkBind(link, "key col", "[Odd]k") == 1, "a column with a blank binds")
assert(SybLinkBind(link, [[odd o'table.it's "name"]], "[Odd]n") == 1, "a column with quotes, prefixed with the table, binds")

-- The key condition on a column with a blank, with a value.
host.var("Wanted", "longint")
host.set("Wanted", 2)
assert(SybLinkKey(link, "key col", "Wanted") == 1)
host.new_record(Odd)
assert(SybLinkNextRow(link) == -1 and host.field("[Odd]k") == 2 and host.field("[Odd]n") == "two", "row 2 by the key")

-- Values that look like statements are written as values.
local nasty = [[x'); drop table guard; --"]]
host.set_field("[Odd]n", nasty)
assert(SybLinkUpdate(link, 0, false) == 1, "updating row 2")
assert(t.value(admin, [[select [it's "name"] from [odd o'table] where [key col] = 2]]) == nasty, "the value arrived unchanged")
assert(SybLinkNextRow(link) == -2)
SybLinkKey(link, "", "")

host.new_record(Odd)
host.set_field("[Odd]k", 3)
host.set_field("[Odd]n", [[it's "three"]])
assert(SybLinkInsert(link, 0, false) == 1, "inserting row 3")
assert(t.value(admin, [[select [it's "name"] from [odd o'table] where [key col] = 3]]) == [[it's "three"]], "row 3 inserted")

SybLinkWhere(link, "[key col] = 1", "")
host.new_record(Odd)
assert(SybLinkNextRow(link) == -1 and host.field("[Odd]k") == 1, "reading row 1")
assert(SybLinkDelete(link, 0, false) == 1, "deleting row 1")
assert(t.value(admin, [[select count(*) from [odd o'table] where [key col] = 1]]) == "0", "row 1 deleted")
assert(t.value(admin, "select count(*) from guard") == "0", "the guard table is still there")
t.expect_reported({}, "reading and writing")
SybFreeLink(link)

-- A name that no delimiter can carry is refused before anything is sent.
assert(SybNewLink(login, "linkdb", "bad]name", true, false, 0) == 0, "a table name with ] is refused")
t.expect_reported({1005}, "a name that cannot be delimited")
print("link_names: ok")
