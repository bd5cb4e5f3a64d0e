-- Host services at the HostBlock offsets of the contract: each case sets up
-- the block as the plug-in does, calls the service and checks the fields
-- the plug-in relies on. Arguments: the expected host version and real size.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hb, svc, B = P.hb, P.svc, P.BLOCK
local version, realSize = tonumber(arg[1]), tonumber(arg[2])

host.table("Shop", {
  {name = "Label", type = "alpha", length = 20, mandatory = true},
  {name = "Price", type = "real"},
  {name = "Notes", type = "text"},
  {name = "Photo", type = "picture"},
  {name = "Sold", type = "date"},
  {name = "Open", type = "boolean"},
  {name = "Parts", type = "subtable"},
  {name = "Stock", type = "integer"},
  {name = "Code", type = "longint", unique = true},
  {name = "At", type = "time"},
  {name = "Raw", type = "blob"},
})
host.table("Empty", {{name = "X", type = "real"}})
host.new_record("Shop")
local record = {Label = "Lamp", Price = 19.5, Notes = "bright", Photo = "\1\2\3", Sold = "2024-03-05",
                Open = true, Stock = -3, Code = 70000, At = 3723, Raw = "\0\255"}
for k, v in pairs(record) do host.set_field("[Shop]" .. k, v) end
host.save_record("Shop")
host.method("Double", function(x) return 2 * x end)

local function tableField(t, f)
  P.block()
  P.put(B, hb.Table, 2, t)
  P.put(B, hb.Field, 2, f)
end
local function handleBytes(offset, length)
  local h = P.i32(B, offset)
  return P.bytes(h, 0, length or P.handleSize(h))
end

-- service, set-up, expected error word (0 or "nonzero"), check
local cases = {
  {"GetVersion", function() P.block() end, 0, function()
     P.eq(P.i16(B, hb.Result2), version, "version in the low 16 bits of 276") end},
  {"GetInfo", function() P.block(); P.put(B, hb.Long, 4, 0x7265616C) end, 0, function()
     P.eq(P.i16(B, hb.Integer), realSize, "real size at 308") end},
  {"GetInfo", function() P.block(); P.put(B, hb.Long, 4, 0x61626364) end, "nonzero", nil},
  {"CountTables", function() P.block() end, 0, function() P.eq(P.i16(B, hb.Result), 2, "tables at 272") end},
  {"CountFields", function() tableField(1, 0) end, 0, function() P.eq(P.i16(B, hb.Result), 11, "fields at 272") end},
  {"CountFields", function() tableField(3, 0) end, "nonzero", nil},
  {"GetTableName", function() tableField(2, 0) end, 0, function() P.eq(P.pstring(B, hb.Name), "Empty", "name at 10") end},
  {"GetTableName", function() tableField(0, 0) end, "nonzero", nil},
  {"GetFieldProperties", function() tableField(1, 1) end, 0, function()
     P.eq(P.pstring(B, hb.Name), "Label", "name at 10"); P.eq(P.i32(B, hb.Result), 0, "type at 272")
     P.eq(P.i32(B, hb.Result2), 20, "alpha length at 276"); P.eq(P.i32(B, hb.Indexed), 0, "indexed at 280")
     P.eq(P.get(B, hb.Attributes, 2) & 0xFFFF, 0x2000, "mandatory bit at 284") end},
  {"GetFieldProperties", function() tableField(1, 9) end, 0, function()
     P.eq(P.i32(B, hb.Result), 9, "type at 272"); P.eq(P.i32(B, hb.Indexed), 1, "indexed at 280")
     P.eq(P.get(B, hb.Attributes, 2) & 0xFFFF, 0x4000, "unique bit at 284") end},
  {"GetFieldProperties", function() tableField(1, 12) end, "nonzero", nil},
  {"ResolveFieldName", function() P.block("[Shop]Stock") end, 0, function()
     P.eq(P.i16(B, hb.Table), 1, "table at 0"); P.eq(P.i16(B, hb.Field), 8, "field at 2") end},
  {"ResolveFieldName", function() P.block("[Shop]Nothing"); P.put(B, hb.Table, 2, 9) end, "nonzero", function()
     P.eq(P.i16(B, hb.Table), 0, "table 0 for an unknown field") end},
  {"GetRecordNumber", function() tableField(1, 0) end, 0, function()
     P.eq(P.i32(B, hb.RecordNumber), host.selection("Shop")[1], "record number at 4") end},
  {"GetRecordNumber", function() tableField(2, 0) end, 0, function()
     P.eq(P.i32(B, hb.RecordNumber), -1, "no current record") end},
  {"FieldAtPoint", function() P.block(); P.put(B, hb.Result, 4, 10); P.put(B, hb.Result2, 4, 10) end, 0, function()
     P.eq(P.i16(B, hb.Table), 0, "no table under a point"); P.eq(P.i16(B, hb.Field), 0, "no field") end},
  {"GetMethodNumber", function() P.block("Double") end, 0, function() P.eq(P.i16(B, hb.Result), 1, "method number") end},
  {"GetMethodNumber", function() P.block("Triple") end, 0, function() P.eq(P.i16(B, hb.Result), 0, "unknown method") end},
  {"GetFolderRef", function() P.block() end, 0, function() P.eq(P.i16(B, hb.Result), 1, "folder reference at 272") end},
  {"CheckStop", function() P.block(); P.put(B, hb.Result, 4, 1) end, 0, function()
     P.eq(P.i32(B, hb.Result2), 0, "the script's process is never stopped") end},
  {"GetStatusNumber", function() P.block() end, 0, nil},
  {"RowTick", function() P.block() end, 0, nil},
  {"BeforeWindowEvent", function() P.block() end, 0, nil},
  {"Yield", function() P.block() end, 0, nil},
}

-- HostGetFieldValue: the type at 272 and the value in the slot of that type.
local fieldSlots = {
  {1, 0, function() P.eq(P.pstring(B, hb.Alpha), "Lamp", "alpha at 310") end},
  {2, 1, function() P.eq(P.double(B, hb.Real), 19.5, "native double at 288") end},
  {3, 2, function()
     P.eq(P.i16(B, hb.TextLength), 6, "text length at 392")
     P.eq(handleBytes(hb.DataHandle, 6), "bright", "text handle at 394") end},
  {4, 3, function() P.eq(handleBytes(hb.DataHandle), "\1\2\3", "picture handle at 394") end},
  {5, 4, function()
     P.eq(P.i16(B, hb.DateDay), 5, "day at 298"); P.eq(P.i16(B, hb.DateMonth), 3, "month at 300")
     P.eq(P.i16(B, hb.DateYear), 2024, "year at 302") end},
  {6, 6, function() P.eq(P.i16(B, hb.Integer), 1, "boolean at 308") end},
  {7, 7, function() end},
  {8, 8, function() P.eq(P.i16(B, hb.Integer), -3, "integer at 308") end},
  {9, 9, function() P.eq(P.i32(B, hb.Long), 70000, "long at 304") end},
  {10, 11, function() P.eq(P.i32(B, hb.Long), 3723, "time at 304") end},
  {11, 30, function() P.eq(handleBytes(hb.DataHandle), "\0\255", "blob handle at 394") end},
}
for _, f in ipairs(fieldSlots) do
  cases[#cases + 1] = {"GetFieldValue", function() tableField(1, f[1]) end, 0, function()
    P.eq(P.i32(B, hb.Result), f[2], "type code at 272 of field " .. f[1]); f[3]() end}
end

-- HostValueToText: type at 272, format at 276, value in its slot, text at 310.
local texts = {
  {1, nil, function() P.putDouble(B, hb.Real, 3.5) end, "3.5"},
  {1, nil, function() P.putDouble(B, hb.Real, 1 / 3) end, "0.333333333333333"},
  {1, nil, function() P.putDouble(B, hb.Real, -2e20) end, "-2e+20"},
  {4, 1, function() P.put(B, hb.DateDay, 2, 5); P.put(B, hb.DateMonth, 2, 3); P.put(B, hb.DateYear, 2, 2024) end, "03/05/2024"},
  {4, 1, function() end, "00/00/0000"},
  {8, 1, function() P.put(B, hb.Integer, 2, -12) end, "-12"},
  {9, 1, function() P.put(B, hb.Long, 4, 123456) end, "123456"},
  {11, 0, function() P.put(B, hb.Long, 4, 3723) end, "01:02:03"},
  {11, 1, function() P.put(B, hb.Long, 4, 90000) end, "25:00:00"},
}
for _, t in ipairs(texts) do
  cases[#cases + 1] = {"ValueToText", function()
    P.block(); P.put(B, hb.Result, 4, t[1]); if t[2] then P.put(B, hb.Result2, 4, t[2]) end; t[3]() end,
    0, function() P.eq(P.pstring(B, hb.Alpha), t[4], "text of type " .. t[1]) end}
end
cases[#cases + 1] = {"ValueToText", function() P.block(); P.put(B, hb.Result, 4, 2) end, "nonzero", nil}

-- Reals: 8-byte host reals are big-endian; 10-byte host reals are native doubles.
cases[#cases + 1] = {"RealToDouble", function()
    P.block(); P.putBytes(B, hb.Real, realSize == 8 and string.pack(">d", 1.5) or string.pack("<d", 1.5)) end,
  0, function() P.eq(P.double(B, hb.Real), 1.5, "native double after RealToDouble") end}
cases[#cases + 1] = {"DoubleToReal", function() P.block(); P.putDouble(B, hb.Real, -0.75) end, 0, function()
    if realSize == 8 then P.eq(P.doubleBE(B, hb.Real), -0.75, "big-endian host real") 
    else P.eq(P.double(B, hb.Real), -0.75, "10-byte host real holds the native double") end end}

for i, case in ipairs(cases) do
  local name, setup, expected, check = table.unpack(case)
  setup()
  P.put(B, hb.Error, 2, 0x5555)  -- the host must set the error word on every call
  local err = P.call(svc[name])
  local what = string.format("case %d (%s)", i, name)
  if expected == "nonzero" then
    if err == 0 or err == 0x5555 then error(what .. ": expected a non-zero error word, got " .. err) end
  else
    P.eq(err, expected, what .. " error word")
  end
  if check then check() end
end

-- An unknown service fails cleanly.
P.block()
P.put(B, hb.Error, 2, 0)
if P.call(999) == 0 then error("service 999 should fail") end

-- HostSetFieldValue: the block as HostGetFieldValue left it, with a new value
-- in the slot of that type. A data handle handed over becomes the host's.
local sets = {
  {1, function() P.putPString(B, hb.Alpha, "a label longer than twenty characters") end, "Label", "a label longer than "},
  {2, function() P.putDouble(B, hb.Real, -4.25) end, "Price", -4.25},
  {5, function() P.put(B, hb.DateDay, 2, 0); P.put(B, hb.DateMonth, 2, 0); P.put(B, hb.DateYear, 2, 0) end, "Sold", "0000-00-00"},
  {6, function() P.put(B, hb.Integer, 2, 0) end, "Open", false},
  {8, function() P.put(B, hb.Integer, 2, 32767) end, "Stock", 32767},
  {9, function() P.put(B, hb.Long, 4, -70000) end, "Code", -70000},
  {10, function() P.put(B, hb.Long, 4, 60) end, "At", 60},
}
for _, s in ipairs(sets) do
  tableField(1, s[1])
  P.eq(P.call(svc.GetFieldValue), 0, "get before set")
  s[2]()
  P.eq(P.call(svc.SetFieldValue), 0, "HostSetFieldValue of " .. s[3])
  P.eq(host.field("[Shop]" .. s[3]), s[4], s[3] .. " after HostSetFieldValue")
end
for _, d in ipairs({{3, "Notes", "new notes"}, {4, "Photo", "\9\8\7\6"}, {11, "Raw", "\0"}}) do
  tableField(1, d[1])
  P.call(svc.GetFieldValue)
  local h = P.handleWith(d[3] .. "tail")
  P.put(B, hb.DataHandle, 4, h)
  P.put(B, hb.TextLength, 2, #d[3])
  P.eq(P.call(svc.SetFieldValue), 0, "HostSetFieldValue of " .. d[2])
  local expected = d[2] == "Notes" and d[3] or d[3] .. "tail"  -- pictures and blobs take the handle's size
  P.eq(host.field("[Shop]" .. d[2]), expected, d[2] .. " after HostSetFieldValue")
  P.eq(P.handleSize(h), -1, d[2] .. ": the handed-over handle is the host's (released)")
end
tableField(2, 1)
P.eq(P.call(svc.SetFieldValue) ~= 0, true, "HostSetFieldValue without a current record fails")

-- HostCreateRecord / HostSaveRecord / HostGetRecordNumber.
local before = host.records("Shop")
tableField(1, 0)
P.put(B, hb.RecordFlag, 2, 0)
P.eq(P.call(svc.CreateRecord), 0, "HostCreateRecord")
P.eq(P.call(svc.GetRecordNumber), 0, "HostGetRecordNumber of a new record")
P.eq(P.i32(B, hb.RecordNumber), -3, "a new record's number")
tableField(1, 9)
P.call(svc.GetFieldValue)
P.put(B, hb.Long, 4, 1)
P.call(svc.SetFieldValue)
tableField(1, 0)
P.eq(P.call(svc.SaveRecord), 0, "HostSaveRecord")
P.eq(host.records("Shop"), before + 1, "one more record")
P.call(svc.GetRecordNumber)
P.eq(P.i32(B, hb.RecordNumber), host.selection("Shop")[#host.selection("Shop")], "the saved record's number")
P.eq(P.call(svc.CreateRecord), 0, "another new record")
tableField(1, 9)
P.call(svc.GetFieldValue)
P.put(B, hb.Long, 4, 1)
P.call(svc.SetFieldValue)
tableField(1, 0)
P.eq(P.call(svc.SaveRecord) ~= 0, true, "HostSaveRecord reports a duplicate unique value")
tableField(7, 0)
P.eq(P.call(svc.CreateRecord) ~= 0, true, "HostCreateRecord of an unknown table")

-- The plug-in's initialisation saw the host entry, the version and the real size.
P.eq(P.initInfo(0), version, "version asked at initialisation")
P.eq(P.initInfo(1), realSize, "real size answered at initialisation")
P.eq(P.initInfo(2), 0, "HostGetInfo 'real' succeeds")
P.eq(P.initInfo(3), 1, "the plug-in stored 1 through data")
print("services ok")
