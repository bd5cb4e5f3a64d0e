-- The plug-in side of the link benchmark: a read-only table link binds the
-- five columns to the fields of a host table, and command 73 fetches every
-- row into a new host record.  Argument: TABLE.
local M = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "measure.lua")
local tableName = arg[1] or "bench_rows"
local _, login = M.connect()
host.table("Rows", {{name = "n", type = "longint"}, {name = "name", type = "alpha", length = 20},
                    {name = "price", type = "real"}, {name = "day", type = "date"}, {name = "qty", type = "integer"}})
local link = SybNewLink(login, "master", tableName, false, false, 0)
assert(link ~= 0, "SybNewLink")
for _, column in ipairs({"n", "name", "price", "day", "qty"}) do
  assert(SybLinkBind(link, column, "[Rows]" .. column) == 1, "binding " .. column)
end
M.measure(function()
  assert(SybLinkFetchAll(link, 0) == 1, "fetch all")
end, function() return host.records("Rows") end)
