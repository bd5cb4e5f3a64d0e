-- A small host program: log in, create and fill a table on the server, then
-- bring it back into host arrays (one call) and into host records (row by
-- row through bound fields), printing what arrived.
-- Run it with: tools/with-tdslite -- build/bin/kivohost examples/demo.lua
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "KIVO_USER, KIVO_PASSWORD and KIVO_SERVER must be set (tools/with-tdslite sets them)")

local login = SybLogin(user, password, server)
local conn = SybOpen(login)
assert(conn ~= 0, "cannot open a connection to " .. server)
print("connected to " .. SybLoginServer(login) .. ", database " .. SybName(conn))

-- Sends a batch and reads through every result it produces.
local function run(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, "batch failed: " .. sql)
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end

run("create table planets (name varchar(20), moons int, radius float, rocky bit, visited datetime)")
run("insert planets values ('Mercury', 0, 2439.7, 1, '1974-03-29') " ..
    "insert planets values ('Venus', 0, 6051.8, 1, '1962-12-14') " ..
    "insert planets values ('Earth', 1, 6371.0, 1, '1957-10-04') " ..
    "insert planets values ('Mars', 2, 3389.5, 1, '1965-07-15') " ..
    "insert planets values ('Jupiter', 95, 69911.0, 0, '1973-12-03') " ..
    "insert planets values ('Saturn', 146, 58232.0, 0, '1979-09-01')")

-- The whole result set into host arrays with one command.
host.array("Names", "string", 21)
host.array("Moons", "longint")
host.array("Radius", "real")
host.array("Rocky", "boolean")
local filled = SybSelectIntoArrays(conn, "select name, moons, radius, rocky from planets order by radius",
                                   "Names", "Moons", "Radius", "Rocky")
print(string.format("\n%d arrays filled:", filled))
local names, moons, radius, rocky = host.get("Names"), host.get("Moons"), host.get("Radius"), host.get("Rocky")
for i = 1, #names do
  print(string.format("  %-8s %4d moons  radius %8.1f km  %s", names[i], moons[i], radius[i], rocky[i] and "rocky" or "gas"))
end

-- With a COMPUTE clause the total lands after the rows.
SybSelectIntoArrays(conn, "select name, moons from planets order by name compute sum(moons)", "Names", "Moons")
moons = host.get("Moons")
print(string.format("\ntotal of moons (COMPUTE row): %d", moons[#moons]))

-- Row by row into host records through bound fields.
local t = host.table("Planet", {{name = "Name", type = "alpha", length = 20}, {name = "Moons", type = "longint"},
                                {name = "Visited", type = "date"}})
assert(SybCmd(conn, "select name, moons, visited from planets where moons > 0 order by moons") == 1)
assert(SybSqlExec(conn) == 1 and SybResults(conn) == 1)
SybBind(conn, 1, "[Planet]Name")
SybBind(conn, 2, "[Planet]Moons")
SybBind(conn, 3, "[Planet]Visited")
while true do
  host.new_record(t)
  if SybNextRow(conn) ~= -1 then break end
  host.save_record(t)
end
print(string.format("\n%d records saved in [Planet]:", host.records(t)))
for _, number in ipairs(host.selection(t)) do
  host["goto"](t, number)  -- "goto" is a Lua keyword
  print(string.format("  %-8s %4d moons  first visited %s", host.field("[Planet]Name"), host.field("[Planet]Moons"),
                      host.field("[Planet]Visited")))
end

SybClose(conn)
print("\ndone")
