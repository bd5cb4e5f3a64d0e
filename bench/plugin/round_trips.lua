-- The plug-in side of the round-trip benchmark: COUNT one-row batches, each
-- read to its end, with the debug window open (every command traced) or
-- closed.  Arguments: COUNT open|closed.
local M = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "measure.lua")
local trips, window = tonumber(arg[1] or "10000"), arg[2] or "closed"
local conn = M.connect()
if window == "open" then SybOpenDebugWindow() end
M.measure(function()
  for _ = 1, trips do
    SybCmd(conn, "select 1")
    assert(SybSqlExec(conn) == 1, "select 1")
    while SybResults(conn) == 1 do
      while SybNextRow(conn) ~= -2 do end
    end
  end
  return trips
end)
if window == "open" then assert(#host.trace() > 0, "the window holds the trace") SybCloseDebugWindow() end
SybClose(conn)
