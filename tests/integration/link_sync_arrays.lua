-- Row synchronisation between host variables and arrays and a server table
-- through tdslite: rows read into variables one at a time (72) and into
-- arrays all at once (73, the arrays emptied first), updates and deletes
-- that choose their row by index, inserts from an array element, and the
-- refusals that belong to variables and arrays (1028, 1033, 1032).
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.people(admin, 6)
t.reported()

-- Arrays: command 73 empties them and appends one element per row.
local arrays = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(arrays ~= 0, "SybNewLink failed")
host.array("Ids", "longint")
host.array("Names", "string", 41)
host.array("Salaries", "real")
host.set("Ids", {77})
assert(SybLinkBind(arrays, "id", "Ids") == 1 and SybLinkBind(arrays, "name", "Names") == 1 and
  SybLinkBind(arrays, "salary", "Salaries") == 1, "binding three arrays")
SybLinkWhere(arrays, "id <= 5", "")
assert(SybLinkFetchAll(arrays, 0) == 1, "fetching into arrays")
local ids = host.get("Ids")
assert(#ids == 5 and ids[1] == 1 and ids[5] == 5, "Ids holds the five ids only, got " .. #ids .. " elements")
assert(host.get("Names")[4] == "name 4" and host.get("Salaries")[3] == 30, "names and salaries by element")
t.expect_reported({}, "fetching into arrays")

-- With arrays bound the row must be given by index.
assert(SybLinkUpdate(arrays, 0, false) == 0, "update with row index 0")
t.expect_reported({1033}, "arrays need a row index")
local names = host.get("Names")
names[2] = "second, renamed"
host.set("Names", names)
assert(SybLinkUpdate(arrays, 2, false) == 1, "update of element and row 2")
assert(t.value(admin, "select name from people where id = 2") == "second, renamed", "row 2 renamed on the server")
assert(SybLinkUpdate(arrays, 9, false) == 0, "there is no ninth row")
t.expect_reported({1032}, "a row index beyond the rows read")
-- The update used up remembered row 2: a second write by index 2 is refused
-- (it must not name row 3), and the rows after it keep their indexes.
names[2] = "edited 2 again"
host.set("Names", names)
assert(SybLinkUpdate(arrays, 2, false) == 0, "row 2 serves one write only")
t.expect_reported({1032}, "row index 2 after its row was used")
assert(t.value(admin, "select count(*) from people where name = 'edited 2 again'") == "0",
  "no server row got the second edit")
names[4] = "fourth, renamed"
host.set("Names", names)
assert(SybLinkUpdate(arrays, 4, false) == 1, "index 4 still names the fourth row read")
assert(t.value(admin, "select name from people where id = 4") == "fourth, renamed", "row 4 renamed on the server")
assert(SybLinkDelete(arrays, 5, false) == 1, "deleting the fifth row read by its index")
assert(t.value(admin, "select count(*) from people where id = 5") == "0", "row 5 is gone")

-- Insert takes every array's element at the element index.
host.set("Ids", {1, 2, 3, 4, 5, 50})
host.set("Names", {"a", "b", "c", "d", "e", "fifty"})
host.set("Salaries", {0, 0, 0, 0, 0, 500.5})
assert(SybLinkInsert(arrays, 6, false) == 1, "inserting element 6")
local row = t.rows(admin, "select name, salary from people where id = 50", 2)[1]
assert(row and row[1] == "fifty" and tonumber(row[2]) == 500.5, "row 50 holds element 6")
SybFreeLink(arrays)

-- A join: the WHERE clause names a further table; the link's own columns
-- are prefixed with its table name, and rows read through it can be written.
t.exec(admin, "create table towns (pid int not null, town varchar(20) null)")
t.exec(admin, "insert towns (pid, town) values (1, 'Bern')")
t.exec(admin, "insert towns (pid, town) values (3, 'Basel')")
local joined = SybNewLink(login, "linkdb", "people", true, false, 0)
host.array("JoinedNames", "string", 41)
assert(SybLinkBind(joined, "name", "JoinedNames") == 1)
assert(SybLinkBind(joined, "towns.town", "JoinedNames") == 0, "a column of the further table cannot be bound")
t.expect_reported({1072}, "binding a column of another table")
SybLinkWhere(joined, "people.id = t.pid and t.town = 'Basel'", "towns t")
assert(SybLinkFetchAll(joined, 0) == 1, "fetching through the join")
local joinedNames = host.get("JoinedNames")
assert(#joinedNames == 1 and joinedNames[1] == "name 3", "the person living in Basel is row 3")
host.set("JoinedNames", {"joined 3"})
assert(SybLinkUpdate(joined, 1, false) == 1, "updating the row read through the join")
assert(t.value(admin, "select name from people where id = 3") == "joined 3", "row 3 updated")
SybFreeLink(joined)

-- Simple variables: one row at a time; command 73 refuses them.
local single = SybNewLink(login, "linkdb", "people", true, false, 0)
host.var("Id", "longint")
host.var("Name", "string", 40)
assert(SybLinkBind(single, "id", "Id") == 1 and SybLinkBind(single, "name", "Name") == 1, "binding two variables")
assert(SybLinkFetchAll(single, 0) == 0, "command 73 with simple variables bound")
t.expect_reported({1028}, "simple variables and command 73")
SybLinkWhere(single, "id = 3", "")
assert(SybLinkNextRow(single) == -1, "reading row 3 into variables")
assert(host.get("Id") == 3 and host.get("Name") == "joined 3", "the variables hold row 3")
host.set("Name", "third")
assert(SybLinkUpdate(single, 0, false) == 1, "row index 0 means the first row without arrays")
assert(t.value(admin, "select name from people where id = 3") == "third", "row 3 updated")
assert(SybLinkNextRow(single) == -2, "the select of row 3 ends")
SybFreeLink(single)
t.expect_reported({}, "variables")
print("link_sync_arrays: ok")
