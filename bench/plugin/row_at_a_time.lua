-- The plug-in side of the row-at-a-time benchmark: five columns bound to
-- five host variables (command 10), then every row of a table fetched with
-- command 9.  Argument: TABLE.
local M = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "measure.lua")
local tableName = arg[1] or "bench_rows"
local conn = M.connect()
host.var("N", "longint")
host.var("Name", "string", 20)
host.var("Price", "real")
host.var("Day", "date")
host.var("Qty", "longint")
M.measure(function()
  assert(SybCmd(conn, "select n, name, price, day, qty from " .. tableName) == 1 and SybSqlExec(conn) == 1 and
         SybResults(conn) == 1, "select")
  for column, name in ipairs({"N", "Name", "Price", "Day", "Qty"}) do
    assert(SybBind(conn, column, name) == 1, "binding " .. name)
  end
  local rows = 0
  while SybNextRow(conn) == -1 do rows = rows + 1 end
  return rows
end)
SybClose(conn)
