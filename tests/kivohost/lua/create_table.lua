-- HostCreateTable with a FieldDefList in the layout of the host's version
-- (short 46-byte entries below 0x0600, long 66-byte entries from 0x0600).
-- Argument: the host version.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hb, B = P.hb, P.BLOCK
local version = tonumber(arg[1])
local layout = version < 0x0600 and {entry = 46, name = 15, type = 16, alpha = 18, attr = 30}
                                 or {entry = 66, name = 31, type = 32, alpha = 34, attr = 48}
local base = 0x0400 | 0x0800 | 0x0040 | 0x0020
local longName = string.rep("L", layout.name)

local defs = {
  {"Title", 0, 40, base | 0x2000, "alpha"},
  {"Price", 1, 0, base, "real"},
  {"Body", 2, 0, base, "text"},
  {"Pic", 3, 0, base, "picture"},
  {"Day", 4, 0, base, "date"},
  {"Flag", 6, 0, base, "boolean"},
  {"Small", 8, 0, base, "integer"},
  {"Id", 9, 0, base | 0x4000 | 0x2000, "longint"},
  {"When", 11, 0, base, "time"},
  {"Data", 30, 0, base, "blob"},
  {longName, 0, 80, base, "alpha"},
}

local function fieldDefList(entries, count)
  local h = P.newHandle(2 + math.max(1, #entries) * layout.entry)
  P.put(h, 0, 2, count or #entries)
  for i, d in ipairs(entries) do
    local e = 2 + (i - 1) * layout.entry
    P.putPString(h, e, d[1])
    P.put(h, e + layout.type, 1, d[2])
    if d[2] == 0 then P.put(h, e + layout.alpha, 2, d[3]) end
    P.put(h, e + layout.attr, 2, d[4])
  end
  return h
end

local function createTable(name, h)
  P.block(name)
  P.put(B, hb.Pointer, 4, h)
  return P.call(P.svc.CreateTable)
end

P.eq(createTable("Imported", fieldDefList(defs)), 0, "HostCreateTable")
local fields = host.fields("Imported")
P.eq(#fields, #defs, "number of fields")
for i, d in ipairs(defs) do
  local f = fields[i]
  P.eq(f.name, d[1], "field " .. i .. " name")
  P.eq(f.type, d[5], d[1] .. " type")
  P.eq(f.length, d[3], d[1] .. " alpha length")
  P.eq(f.mandatory, d[4] & 0x2000 ~= 0, d[1] .. " mandatory")
  P.eq(f.unique, d[4] & 0x4000 ~= 0, d[1] .. " unique")
end
P.eq(host.table_number("Imported"), 1, "the new table's number")

local failures = {
  {"a name of 32 characters", string.rep("N", 32), fieldDefList(defs)},
  {"an existing table", "Imported", fieldDefList(defs)},
  {"no fields", "Empty", fieldDefList({}, 0)},
  {"an unknown type code", "Odd", fieldDefList({{"X", 5, 0, base}})},
  {"a count beyond the handle", "Short", fieldDefList({{"X", 1, 0, base}}, 3)},
  {"no handle", "NoList", 0},
}
for _, f in ipairs(failures) do
  if createTable(f[2], f[3]) == 0 then error("HostCreateTable with " .. f[1] .. " must fail") end
end
P.eq(createTable(string.rep("N", 31), fieldDefList({{"X", 1, 0, base}})), 0, "a name of 31 characters")
print("create table ok")
