-- Values a link writes keep what the host holds: reals and floats go to the
-- server with all their digits (as numbers, never as money, on insert and on
-- update), and a datetime column bound to a host date keeps its time of day
-- when the row is updated.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.exec(admin, "create database valuedb")
assert(SybUseDatabase(admin, "valuedb") == 1, "cannot use valuedb")
t.exec(admin, "create table readings (id int not null, f float null, r real null, taken datetime null, " ..
  "note varchar(20) null, ts timestamp)")
t.exec(admin, "create unique index readings_id on readings(id)")
t.exec(admin, "insert readings (id, f, r, taken, note) values (1, 1.5, 2.5, '2020-01-02 03:04:05', 'one')")
t.reported()

local Readings = host.table("Readings", {
  {name = "id", type = "longint"},
  {name = "f", type = "real"},
  {name = "r", type = "real"},
  {name = "taken", type = "date"},
  {name = "note", type = "alpha", length = 20},
})
local link = SybNewLink(login, "valuedb", "readings", true, false, 0)
assert(link ~= 0, "SybNewLink failed")
for _, column in ipairs({"id", "f", "r", "taken", "note"}) do
  assert(SybLinkBind(link, column, "[Readings]" .. column) == 1, "binding " .. column)
end

-- Whether row `id` holds exactly `value` in column f (the server compares
-- with the double the 17-digit literal names).
local function holds(id, value)
  return t.value(admin, string.format("select count(*) from readings where id = %d and f = %.17g", id, value)) == "1"
end

-- Insert: a float whose digits a money literal would cut to four decimals.
host.new_record(Readings)
host.set_field("[Readings]id", 2)
host.set_field("[Readings]f", 0.123456789012345)
host.set_field("[Readings]r", 0.5)
host.set_field("[Readings]note", "two")
assert(SybLinkInsert(link, 0, false) == 1, "inserting row 2")
t.expect_reported({}, "the insert")
assert(holds(2, 0.123456789012345), "the float keeps all its digits on insert")

-- Update: read row 1, change only the note; the time of day stays, and a
-- float set on the host keeps all its digits.
SybLinkWhere(link, "id = 1", "")
host.new_record(Readings)
assert(SybLinkNextRow(link) == -1, "reading row 1")
assert(host.field("[Readings]id") == 1, "row 1 read")
host.set_field("[Readings]note", "changed")
host.set_field("[Readings]f", 2 / 3)
assert(SybLinkUpdate(link, 0, false) == 1, "updating row 1")
t.expect_reported({}, "the update")
assert(t.value(admin, "select convert(char(8), taken, 108) from readings where id = 1") == "03:04:05",
  "the time of day stays when only another column changed")
assert(holds(1, 2 / 3), "the float keeps all its digits on update")

-- A new date replaces the date and still keeps the time of day.
assert(SybLinkCancelSelect(link) == 1, "ending the first select")
SybLinkWhere(link, "id = 1", "")
assert(SybLinkNextRow(link) == -1, "reading row 1 again")
host.set_field("[Readings]taken", "2021-05-06")
assert(SybLinkUpdate(link, 0, false) == 1, "updating the date")
assert(t.value(admin, "select count(*) from readings where id = 1 and taken = '2021-05-06 03:04:05'") == "1",
  "the new date with the old time of day")

SybFreeLink(link)
print("link value literals ok")
