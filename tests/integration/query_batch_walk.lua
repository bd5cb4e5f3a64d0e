-- A multi-statement batch walked with commands 8 and 9 into bound
-- variables, cancel in the middle of a result, can-query, and the
-- connection's status: busy while results are pending, available after.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local conn = t.connect()

local function exec(sql)
  eq(SybCmd(conn, sql), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
end

exec("create table people (id int, name varchar(30)) " ..
     "insert people values (1, 'Ada') insert people values (2, 'Brian') insert people values (3, 'Chen')")
while SybResults(conn) ~= 2 do end
eq(SybConnectionStatus(conn), 0, "available once every result was read")

-- Two result sets in one batch, sent in two pieces.
host.var("id", "longint")
host.var("name", "string", 30)
host.array("names", "text")
eq(SybCmd(conn, "select id, name from people order by id "), 1, "first piece")
eq(SybCmd(conn, "select name from people where id > 1 order by id"), 1, "second piece")
eq(SybSqlExec(conn), 1, "SybSqlExec")
eq(SybConnectionStatus(conn), 1, "busy while the batch has results")

eq(SybResults(conn), 1, "first result set")
eq(SybNumCols(conn), 2, "two columns")
eq(SybColName(conn, 2), "name", "SybColName")
eq(SybBind(conn, 1, "id"), 1, "bind id")
eq(SybBind(conn, 2, "name"), 1, "bind name")
local seen = {}
while true do
  local status = SybNextRow(conn)
  if status ~= -1 then eq(status, -2, "end of the first set") break end
  seen[#seen + 1] = host.get("id") .. "=" .. host.get("name")
end
eq(table.concat(seen, ","), "1=Ada,2=Brian,3=Chen", "rows of the first set")
eq(SybConnectionStatus(conn), 1, "still busy: a second result set follows")

eq(SybResults(conn), 1, "second result set")
eq(SybBind(conn, 1, "names"), 1, "bind an array")
eq(SybBind(conn, 2, "names"), 0, "column 2 does not exist in this set")
-- A name the host does not know is refused at the call with message 1060,
-- instead of a binding that drops every value.
host.table("Cargo", {{name = "Name", type = "alpha", length = 30}})
for _, name in ipairs({"[Cargo]NoField", "[Nowhere]Name", "[cargo]Name", "[Cargo]name", "nosuchvariable"}) do
  host.clear_alerts()
  eq(SybBind(conn, 1, name), 0, "SybBind to " .. name)
  local alert = host.alerts()[1]
  eq(alert and alert.params[1], "1060", "the refusal of " .. name .. " is reported")
end
while SybNextRow(conn) == -1 do end
local names = host.get("names")
eq(#names, 2, "one element per row")
eq(names[1] .. "," .. names[2], "Brian,Chen", "the array's elements")
eq(SybResults(conn), 2, "no more results")
eq(SybConnectionStatus(conn), 0, "available at the end of the batch")

-- Cancel in the middle of a result: the connection is free again at once.
exec("select id from people order by id")
eq(SybResults(conn), 1, "SybResults")
eq(SybBind(conn, 1, "id"), 1, "bind")
eq(SybNextRow(conn), -1, "first row")
eq(host.get("id"), 1, "value of the first row")
eq(SybCancel(conn), 1, "SybCancel")
eq(SybConnectionStatus(conn), 0, "available after the cancel")
exec("select count(*) from people")
eq(SybResults(conn), 1, "a new batch runs after the cancel")
eq(SybBind(conn, 1, "id"), 1, "bind the count")
eq(SybNextRow(conn), -1, "the count's row")
eq(host.get("id"), 3, "the count")

-- Can-query drops the rest of the rows; the end of the batch follows.
eq(SybCanQuery(conn), 1, "SybCanQuery")
eq(SybResults(conn), 2, "nothing left after can-query")
eq(SybConnectionStatus(conn), 0, "available")

-- A new result set starts without the bindings of the one before.
exec("select 42")
eq(SybResults(conn), 1, "a result set not bound yet")
eq(SybNextRow(conn), -1, "its row")
eq(host.get("id"), 3, "the earlier set's binding of column 1 writes nothing")
eq(SybNextRow(conn), -2, "its end")
eq(SybResults(conn), 2, "the end of the batch")

-- An empty command buffer executes without the server.
eq(SybSqlExec(conn), 1, "SybSqlExec on an empty buffer")
SybClose(conn)
print("query_batch_walk: ok")
