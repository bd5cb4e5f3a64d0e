-- The plug-in side of the array-fetch benchmark: command 62 (or 90, with the
-- names in a string array and no row limit) pours all of a table into five
-- host arrays.  Arguments: TABLE [62|90].
local M = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "measure.lua")
local tableName, command = arg[1] or "bench_rows", arg[2] or "62"
local conn = M.connect()
host.array("N", "longint")
host.array("Name", "string", 21)
host.array("Price", "real")
host.array("Day", "date")
host.array("Qty", "integer")
host.array("Names", "string", 8)
host.set("Names", {"N", "Name", "Price", "Day", "Qty"})
local select = "select n, name, price, day, qty from " .. tableName
M.measure(function()
  local filled
  if command == "90" then
    filled = SybSelectIntoArraysLimit(conn, select, "Names", 0)
  else
    filled = SybSelectIntoArrays(conn, select, "N", "Name", "Price", "Day", "Qty")
  end
  assert(filled == 5, "five arrays expected, got " .. tostring(filled))
end, function() return #host.get("Qty") end)
SybClose(conn)
