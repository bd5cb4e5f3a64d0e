-- Allocation failures through command 62 into every kind of array (long
-- integer, integer, real, date, text, string, boolean): each run fills all
-- arrays completely, or answers -1 with a message and leaves them as they
-- were (an array the host refuses keeps its old value, with alert 1012).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local s = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_alloc_sweep.lua")

local conn = t.connect()
s.capture()
t.run(conn, "create table things (n int, name varchar(30), made datetime, ok bit)")
local inserts = {}
for n = 1, 5 do
  inserts[#inserts + 1] = string.format("insert things values (%d, 'thing number %d', '2020-01-%02d', %d)", n, n, n, n % 2)
end
t.run(conn, table.concat(inserts, " "))

local arrays = {
  {"L", "longint", function(n) return n end},
  {"I", "integer", function(n) return n end},
  {"R", "real", function(n) return n end},
  {"D", "date", function(n) return string.format("2020-01-%02d", n) end},
  {"T", "text", function(n) return "thing number " .. n end},
  {"S", "string", function(n) return "thing number " .. n end},
  {"B", "boolean", function(n) return n % 2 == 1 end},
}
for _, a in ipairs(arrays) do
  if a[2] == "string" then host.array(a[1], a[2], 40) else host.array(a[1], a[2]) end
end
local sql = "select n, n, n, made, name, name, ok from things order by n"

s.sweep({
  name = "command 62 into seven kinds of array",
  reset = function()
    for _, a in ipairs(arrays) do host.set(a[1], {}) end
    if SybConnectionStatus(conn) ~= 0 then t.drain(conn) end
  end,
  run = function() return SybSelectIntoArrays(conn, sql, "L", "I", "R", "D", "T", "S", "B") end,
  ok = function(result)
    if result ~= #arrays then return nil, "result " .. tostring(result) end
    local refused = false
    for _, m in ipairs(host.alerts()) do refused = refused or m.id == 1012 end
    for _, m in ipairs(s.messages) do refused = refused or m == 1012 end
    for _, a in ipairs(arrays) do
      local got = host.get(a[1])
      if #got == 0 and refused then goto next end
      if #got ~= 5 then return nil, a[1] .. " holds " .. #got .. " elements" end
      for n = 1, 5 do
        if got[n] ~= a[3](n) then return nil, a[1] .. "[" .. n .. "] is " .. tostring(got[n]) end
      end
      ::next::
    end
    return true
  end,
  failed = function(result)
    if result ~= -1 then return false end
    for _, a in ipairs(arrays) do
      if #host.get(a[1]) ~= 0 then return false end  -- nothing half-stored
    end
    return SybConnectionStatus(conn) == 0  -- the rest of the result was flushed
  end,
})

SybClose(conn)
print("allocation sweep of command 62 ok")
