-- A small host program: log in, create and fill a table on the server, then
-- bring it back into host arrays (one call) and into host records (row by
-- row through bound fields), printing what arrived.
-- Run it with: tools/with-tdslite -- build/bin/kivohost examples/demo.lua
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "KIVO_USER, KIVO_PASSWORD and KIVO_SERVER must be set (tools/with-tdslite sets them)")

-- The login dialog (command 3), answered here by the script as a person
-- would answer it: the server chosen from its pop-up, user name and
-- password typed, OK. With a display it is a real window.
host.ui.on(13256, function(d)
  for i, entry in ipairs(d:menu(4)) do
    if entry == server then d:popup(4, i) end
  end
  d:type(6, user)
  d:type(8, password)
  d:click(1)
end)
local login = SybLoginDialog()
assert(login ~= 0, "the login dialog gave no login record")
print(string.format("the login dialog returned login record %d (OK = %d) for user %s on %s",
                    login, host.get("OK"), user, SybLoginServer(login)))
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


-- ---------------------------------------------------------------------------
-- The table link: a host table kept in step with a server table. Rows come
-- into host records, an edited record goes back as an update that names the
-- row by its timestamp, and a change someone else made in between is caught
-- instead of being overwritten.
do
  local linkLogin = SybLogin(user, password, server)
  local other = SybOpen(linkLogin)  -- "someone else": a second connection
  local function exec(sql)
    assert(SybCmd(other, sql) == 1 and SybSqlExec(other) == 1, "batch failed: " .. sql)
    while SybResults(other) == 1 do
      while SybNextRow(other) == -1 do end
    end
  end
  exec("create table crew (id int not null, name varchar(30) null, role varchar(30) null)")
  exec("create unique index crew_id on crew (id)")
  exec("insert crew values (1, 'Ada', 'Navigator') insert crew values (2, 'Grace', 'Pilot') " ..
       "insert crew values (3, 'Alan', 'Cook')")

  -- Plug-in messages go to a method of ours instead of an alert.
  host.method("DemoMessage", function(number, state, severity, text)
    if state == -1 then print(string.format("  plug-in message %d: %s", number, text)) end
    return 0
  end)
  SybSetMessageMethod("DemoMessage")

  local Crew = host.table("Crew", {{name = "Id", type = "longint"}, {name = "Name", type = "alpha", length = 30},
                                   {name = "Role", type = "alpha", length = 30}})
  local link = SybNewLink(linkLogin, SybName(other), "crew", true, false, 0)
  assert(link ~= 0, "cannot link the crew table")
  SybLinkBind(link, "id", "[Crew]Id")
  SybLinkBind(link, "name", "[Crew]Name")
  SybLinkBind(link, "role", "[Crew]Role")

  assert(SybLinkFetchAll(link, 0) == 1, "fetching the crew failed")
  print(string.format("\nlinked table crew: %d records in [Crew]", host.records(Crew)))
  local recordOf = {}
  for _, number in ipairs(host.selection(Crew)) do
    host["goto"](Crew, number)
    recordOf[host.field("[Crew]Id")] = number
    print(string.format("  %d  %-6s %s", host.field("[Crew]Id"), host.field("[Crew]Name"), host.field("[Crew]Role")))
  end
  local function serverRole(id)
    assert(SybCmd(other, "select role from crew where id = " .. id) == 1 and SybSqlExec(other) == 1)
    host.var("DemoRole", "string", 30)
    local role
    while SybResults(other) == 1 do
      SybBind(other, 1, "DemoRole")
      while SybNextRow(other) == -1 do role = host.get("DemoRole") end
    end
    return role
  end

  -- Edit a record and write it back.
  host["goto"](Crew, recordOf[2])
  host.set_field("[Crew]Role", "Commander")
  print(string.format("\nGrace becomes Commander: update %d, the server now says %s",
                      SybLinkUpdate(link, 0, false), serverRole(2)))

  -- Someone else changes Alan's row after we read it: our update is refused.
  host["goto"](Crew, recordOf[3])
  host.set_field("[Crew]Role", "Pilot")
  exec("update crew set role = 'Engineer' where id = 3")
  print("\nanother connection made Alan Engineer; our update to Pilot:")
  local result = SybLinkUpdate(link, 0, false)
  print(string.format("  update %d, the server still says %s", result, serverRole(3)))

  -- Read the row again, look at the other change, and decide.
  SybLinkWhere(link, "id = 3", "")
  SybLinkNextRow(link)
  print(string.format("  read again: Alan is %s; we still want Pilot", host.field("[Crew]Role")))
  host.set_field("[Crew]Role", "Pilot")
  print(string.format("  update %d, the server now says %s", SybLinkUpdate(link, 0, false), serverRole(3)))

  SybFreeLink(link)
  SybSetMessageMethod("")
  SybClose(other)
end

-- ---------------------------------------------------------------------------
-- The debug window's trace, a stored procedure with output parameters called
-- as a remote procedure, and a text column written and read back through its
-- text pointer.
SybOpenDebugWindow()
do
  local function finish()
    while SybNextRow(conn) == -1 do end
    while SybResults(conn) == 1 do
      while SybNextRow(conn) == -1 do end
    end
  end
  run("create procedure orbit @planet varchar(20), @moons int output, @radius float output as " ..
      "begin select @moons = moons, @radius = radius from planets where name = @planet return 3 end")
  host.var("Planet", "string", 20)
  host.set("Planet", "Mars")
  host.var("MoonCount", "longint")
  host.var("RadiusKm", "real")
  SybRpcInit(conn, "orbit", 0)
  SybRpcParam(conn, "@planet", 0, "Planet")
  SybRpcParam(conn, "@moons", 1, "MoonCount")
  SybRpcParam(conn, "@radius", 1, "RadiusKm")
  assert(SybRpcSend(conn) == 1 and SybSqlOk(conn) == 1, "the call of orbit failed")
  finish()
  SybRetData(conn, 1, "MoonCount", "")
  SybRetData(conn, 2, "RadiusKm", "")
  print(string.format("\norbit(Mars) returned status %d: %d moons, radius %.1f km",
                      SybRetStatus(conn), host.get("MoonCount"), host.get("RadiusKm")))

  run("create table logbook (id int, entry text null)")
  run("insert logbook values (1, 'to be written')")
  assert(SybCmd(conn, "select entry from logbook where id = 1") == 1 and SybSqlExec(conn) == 1)
  assert(SybResults(conn) == 1 and SybNextRow(conn) == -1)
  local pointer, stamp = SybTxPtr(conn, 1), SybTxTimestamp(conn, 1)
  finish()
  local entry = string.rep("Day 1: all quiet on the bridge. ", 40)
  host.var("Entry", "text")
  host.set("Entry", entry)
  assert(SybWriteText(conn, "logbook.entry", pointer, stamp, true, -1, "Entry", 0) == 1, "writetext failed")
  finish()
  host.var("EntryBack", "text")
  assert(SybCmd(conn, "select entry from logbook where id = 1") == 1 and SybSqlExec(conn) == 1)
  assert(SybResults(conn) == 1)
  SybReadText(conn, "EntryBack", 32767, 0)
  while SybReadText(conn, "EntryBack", 32767, 0) > 0 do end
  finish()
  print(string.format("a %d-character text written and read back: %s", #entry,
                      host.get("EntryBack") == entry and "identical" or "DIFFERENT"))
end
-- ---------------------------------------------------------------------------
-- The link dialog, answered by this script through host.ui as a person
-- would: choose the planets table, bind two columns to the fields of
-- [Planet], add a condition in the query builder, and read through the link
-- the dialog returns. (tools/demo.sh --screens DIR keeps a picture of each
-- of these dialogs: examples/screens.lua.)
do
  local function row(d, item, text)
    for i, r in ipairs(d:rows(item)) do
      if r.shown_first == text then return i end
    end
    error("no " .. text .. " in list " .. item)
  end
  host.ui.on(13259, function(d)
    d:select(10, row(d, 10, "name")); d:select(11, row(d, 11, "Name")); d:click(12)
    d:select(10, row(d, 10, "moons")); d:select(11, row(d, 11, "Moons")); d:click(12)
    host.ui.on(13260, function(b)
      b:select(9, row(b, 9, "moons"), true)
      host.ui.on(13261, function(v) v:type(4, "1"); v:click(1) end)
      b:select(11, 5, true)  -- "is greater than"
      b:click(1)
    end)
    d:click(3)
    d:click(1)
  end)
  local link = SybLinkDialog(login, SybName(conn), "planets", t)
  print(string.format("\nthe link dialog returned link %d (OK = %d); its rows:", link, host.get("OK")))
  if link ~= 0 then
    host.new_record(t)
    while SybLinkNextRow(link) == -1 do
      print(string.format("  %-8s %4d moons", host.field("[Planet]Name"), host.field("[Planet]Moons")))
    end
    SybFreeLink(link)
  end
end

SybClose(conn)

local trace = host.trace()
print(string.format("\nthe debug window's trace (%d characters), first lines:", #trace))
local shown = 0
for line in trace:gmatch("([^\r\n]*)\r?\n") do
  if shown == 40 then break end
  print("  " .. line)
  shown = shown + 1
end
SybCloseDebugWindow()
print("\ndone")
