-- Creating, describing and freeing table links against tdslite: the
-- timestamp column added when missing (and found by its type under another
-- name), the row key from sp_Get1IndexQX, a
-- table without a unique index linked read-only, a view linked read-only,
-- every error of commands 66 and 69 to 71, and which connections a link
-- opens, borrows and closes.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.people(admin, 3)
local People = t.people_table()
t.reported()

local function sessions(expected) return t.sessions(admin, expected) end

-- An updatable link on a table without a timestamp column adds one (nullable)
-- and opens one connection of its own from the login record.
local before = sessions()
local link = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(link ~= 0, "SybNewLink on people must succeed")
t.expect_reported({}, "creating an updatable link")
assert(sessions(before + 1) == before + 1, "a link made from a login record opens its own read connection")
assert(#t.rows(admin, "select name from syscolumns where id=object_id('people') and name='timestamp'", 1) == 1,
  "the link must add a timestamp column to people")
t.exec(admin, "insert people (id, name) values (4, 'without timestamp value given')")

-- A table whose timestamp column has another name: the link finds it by its
-- type, adds none, and reads and updates rows by it.
t.exec(admin, "create table stamped (id int not null, ts timestamp, v varchar(10) null)")
t.exec(admin, "create unique index stamped_id on stamped(id)")
t.exec(admin, "insert stamped (id, v) values (1, 'one')")
local stamped = SybNewLink(login, "linkdb", "stamped", true, false, 0)
assert(stamped ~= 0, "SybNewLink on a table with a timestamp column named ts")
t.expect_reported({}, "creating a link on stamped")
local stamp_columns = t.rows(admin, "select c.name from syscolumns c, systypes t where c.id=object_id('stamped') " ..
                                    "and c.usertype=t.usertype and t.name='timestamp'", 1)
assert(#stamp_columns == 1 and stamp_columns[1][1] == "ts", "stamped keeps its one timestamp column ts")
host.var("StampedV", "string", 10)
assert(SybLinkBind(stamped, "v", "StampedV") == 1, "binding v")
SybLinkWhere(stamped, "id = 1", "")
assert(SybLinkNextRow(stamped) == -1, "the row of stamped")
host.set("StampedV", "uno")
assert(SybLinkUpdate(stamped, 1, true) == 1, "the row is updated, named by ts")
t.expect_reported({}, "updating stamped through its ts column")
assert(t.rows(admin, "select v from stamped where id = 1", 1)[1][1] == "uno", "the update reached the row")
SybFreeLink(stamped)

-- Bindings: the link's own table prefix is dropped, another table's refused.
assert(SybLinkBind(link, "id", "[People]id") == 1, "binding id to a field")
assert(SybLinkBind(link, "people.name", "[People]name") == 1, "a column prefixed with the link's table binds")
assert(SybLinkBind(link, "other.salary", "[People]salary") == 0, "a column prefixed with another table is refused")
t.expect_reported({1072}, "a prefix naming another table")
host.table("Other", {{name = "x", type = "real"}})
assert(SybLinkBind(link, "salary", "[Other]x") == 0, "a field of a second host table is refused")
t.expect_reported({1021}, "a second host table")
assert(SybLinkBind(link, "salary", "NoSuchVariable") == 0, "an unknown variable is refused")
local m = t.messages[#t.messages]
assert(m and m.number == 1060 and m.severity == 7, "an unknown variable reports 1060 with severity 7")
t.reported()
host.var("Photo", "picture")
assert(SybLinkBind(link, "salary", "Photo") == 0, "a picture variable is refused")
t.expect_reported({1069}, "a picture variable")
host.var("Salary", "real")
assert(SybLinkBind(link, "salary", "Salary") == 1, "a variable binds alongside fields")

-- The bindings made are the ones used: the first row lands in the record
-- and the variable; the refused bindings left nothing behind.
host.new_record(People)
assert(SybLinkWhere(link, "id = 2", "") == nil, "command 71 writes no result")
assert(SybLinkNextRow(link) == -1, "the first row of the select")
assert(host.field("[People]id") == 2 and host.field("[People]name") == "name 2", "row 2 in the current record")
assert(host.get("Salary") == 20, "salary of row 2 in the variable, got " .. tostring(host.get("Salary")))
assert(SybLinkFindRow(link) == 1, "the current record is remembered")
assert(SybLinkCancelSelect(link) == 1, "command 89 returns 1")
assert(SybLinkFindRow(link) == 0, "cancelling the select forgets the rows")
assert(SybLinkCancelSelect(link) == 1, "command 89 without a select returns 1")

-- The key condition: the key column equals the host value; empty removes it.
SybLinkWhere(link, "", "")
host.var("WantedId", "longint")
host.set("WantedId", 3)
assert(SybLinkKey(link, "id", "WantedId") == 1, "setting the key condition")
assert(SybLinkNextRow(link) == -1 and host.field("[People]id") == 3, "the key condition selects row 3")
assert(SybLinkNextRow(link) == -2, "only row 3 matches the key")
assert(SybLinkKey(link, "", "") == 1, "removing the key condition")
SybLinkWhere(link, "id < 3", "")
assert(SybLinkNextRow(link) == -1 and SybLinkNextRow(link) == -1 and SybLinkNextRow(link) == -2,
  "without the key condition the WHERE clause gives rows 1 and 2")
t.expect_reported({}, "describing and reading")

-- Freeing closes the connection the link opened.
SybFreeLink(link)
assert(sessions(before) == before, "freeing the link closes its own connection")
assert(SybLinkNextRow(link) == 0, "a freed link is no link")
t.expect_reported({1048}, "a freed link")

-- A table without a unique index is linked read-only (1020).
t.exec(admin, "create table notes (id int not null, body varchar(20) null)")
t.exec(admin, "insert notes (id, body) values (1, 'a')")
local notes = SybNewLink(login, "linkdb", "notes", true, false, 0)
assert(notes ~= 0, "a table without unique index still gets a link")
t.expect_reported({1020}, "a table without a unique index")
host.var("Body", "text")
assert(SybLinkBind(notes, "body", "Body") == 1)
assert(SybLinkNextRow(notes) == -1 and host.get("Body") == "a", "the read-only link reads")
assert(SybLinkUpdate(notes, 1, false) == 0, "update on a read-only link")
assert(SybLinkDelete(notes, 1, false) == 0, "delete on a read-only link")
t.expect_reported({1031, 1031}, "writes on a read-only link")
SybFreeLink(notes)

-- A view is linked read-only and reads its rows.
t.exec(admin, "create view rich as select id, name from people where salary >= 20")
local view = SybNewLink(login, "linkdb", "rich", false, false, 0)
assert(view ~= 0, "a view can be linked")
host.array("RichNames", "string", 41)
assert(SybLinkBind(view, "name", "RichNames") == 1)
assert(SybLinkFetchAll(view, 0) == 1, "fetching the view")
assert(#host.get("RichNames") == 2, "two people earn 20 or more, got " .. #host.get("RichNames"))
assert(SybLinkUpdate(view, 1, false) == 0, "a view linked read-only cannot be updated")
t.expect_reported({1031}, "update through the view link")
SybFreeLink(view)

-- Errors of command 66.
assert(SybNewLink(999, "linkdb", "people", false, false, 0) == 0, "a source that is neither login nor connection")
t.expect_reported({1047}, "a bad source handle")
local master = t.open(login)
local other = SybNewLink(login, "linkdb", "people", false, false, master)
assert(other ~= 0, "a write connection on another database is ignored, the link is made")
t.expect_reported({1057}, "a write connection on another database")
SybFreeLink(other)
local stale = SybNewLink(login, "linkdb", "people", false, false, 4242)
assert(stale ~= 0, "a write connection handle that is no connection is ignored")
t.expect_reported({1047}, "a write connection that is no connection")
SybFreeLink(stale)
assert(SybNewLink(login, "linkdb", "nosuch", true, false, 0) == 0, "an updatable link needs an existing table")
local got = t.reported()
assert(got[#got] == 1018, "a timestamp column cannot be added to a missing table: 1018 expected, got " .. tostring(got[#got]))
assert(SybNewLink(login, "nosuchdb", "people", false, false, 0) == 0, "the database must exist")
t.reported()
assert(sessions(before + 1) == before + 1, "failed creations leave no connection behind (only `master` is new)")

-- Borrowed connections: a link made from a connection and given a write
-- connection closes neither when freed.
local reader = t.open(login, "linkdb")
local writer = t.open(login, "linkdb")
local borrowed = SybNewLink(reader, "linkdb", "people", true, true, writer)
assert(borrowed ~= 0, "a link on borrowed connections")
assert(SybLinkBind(borrowed, "id", "[People]id") == 1 and SybLinkBind(borrowed, "name", "[People]name") == 1)
SybLinkWhere(borrowed, "id = 1", "")
assert(SybLinkNextRow(borrowed) == -1, "reading row 1")
host.set_field("[People]name", "renamed")
assert(SybLinkUpdate(borrowed, 0, true) == 1, "update through the borrowed write connection")
local opened = sessions()
SybFreeLink(borrowed)
t.expect_reported({}, "freeing a link on borrowed connections")
assert(sessions(opened) == opened, "freeing leaves borrowed connections open")
assert(SybDead(reader) == 0 and SybDead(writer) == 0, "the borrowed connections stay alive")
assert(t.value(writer, "select @@trancount") == "0", "freeing committed the link's transaction")
assert(t.value(reader, "select name from people where id = 1") == "renamed", "the committed update is visible")
print("link_record: ok")
