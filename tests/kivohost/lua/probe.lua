-- Helpers for the kivohost test scripts: raw access to the probe plug-in's
-- HostBlock, HostValue records and handles, host service calls, and checks
-- with readable failure messages.
local P = {}

P.BLOCK, P.V1, P.V2, P.V3, P.V4, P.LOG = 0, 1, 2, 3, 4, 5

-- HostBlock offsets of the host/plug-in contract.
P.hb = {
  Table = 0, Field = 2, RecordNumber = 4, Name = 10, Pointer = 266, Error = 270,
  Result = 272, Result2 = 276, Indexed = 280, Attributes = 284, Real = 288,
  DateDay = 298, DateMonth = 300, DateYear = 302, Long = 304, Integer = 308,
  Alpha = 310, TextLength = 392, DataHandle = 394, Replace = 398, RecordFlag = 400,
}
-- HostValue offsets.
P.hv = { Kind = 0, Payload = 2, TextLength = 2, TextHandle = 4, DateDay = 2, DateMonth = 4, DateYear = 6,
         PictureSize = 2, DataHandle = 6, ArrayCount = 2, ArrayHandle = 6, ArrayCurrent = 10,
         StringMax = 2, StringText = 4 }
P.HOST_VALUE_SIZE = 260

P.svc = {
  CreateRecord = 1, SaveRecord = 2, CountTables = 9, CountFields = 10, GetTableName = 11,
  GetFieldProperties = 12, GetFieldValue = 17, SetFieldValue = 18, GetVariable = 19, SetVariable = 20,
  UseSet = 29, EvaluateText = 31, BeforeWindowEvent = 39, ValueToText = 47, FieldAtPoint = 49,
  ResolveFieldName = 50, GetVersion = 56, GetRecordNumber = 73, AddToSet = 74, CreateSet = 75,
  ClearSet = 76, StartProcess = 85, EndProcess = 86, GetStatusNumber = 91, RowTick = 93,
  CheckStop = 94, GetFolderRef = 115, GetMethodNumber = 117, CallMethod = 118, Yield = 122,
  GetPrefixedVariable = 125, SetPrefixedVariable = 126, GetInfo = 153, RealToDouble = 154,
  DoubleToReal = 155, CreateTable = 167,
}

-- ---- raw access ------------------------------------------------------------------
function P.put(area, offset, width, value)
  local status = kivo.call(200, area, offset, width, value)
  assert(status == 0, string.format("probe put at %d (width %d) out of range", offset, width))
end
function P.get(area, offset, width) return kivo.call(201, area, offset, width or 4) end
function P.u8(area, offset) return P.get(area, offset, 1) end
function P.i16(area, offset) return P.get(area, offset, 2) end
function P.i32(area, offset) return P.get(area, offset, 4) end
function P.u32(area, offset) return P.get(area, offset, 4) & 0xFFFFFFFF end

-- Byte-exact (no character conversion on the way).
function P.putBytes(area, offset, s)
  for i = 1, #s do P.put(area, offset + i - 1, 1, s:byte(i)) end
end
function P.bytes(area, offset, n)
  local t = {}
  for i = 0, n - 1 do t[#t + 1] = string.char(P.get(area, offset + i, 1)) end
  return table.concat(t)
end
function P.putPString(area, offset, s)
  P.put(area, offset, 1, #s)
  P.putBytes(area, offset + 1, s)
end
function P.pstring(area, offset) return P.bytes(area, offset + 1, P.u8(area, offset)) end
function P.putDouble(area, offset, x)
  local lo, hi = string.unpack("<i4i4", string.pack("<d", x))
  P.put(area, offset, 4, lo)
  P.put(area, offset + 4, 4, hi)
end
function P.double(area, offset) return (string.unpack("<d", P.bytes(area, offset, 8))) end
function P.doubleBE(area, offset) return (string.unpack(">d", P.bytes(area, offset, 8))) end

function P.clear(area, byte) kivo.call(210, area, byte or 0) end
function P.call(service) return kivo.call(203, service) end
function P.ref(area) return kivo.call(204, area) end
function P.procedureRef() return kivo.call(205) end
function P.newHandle(size) return kivo.call(206, size) end
function P.handleSize(h) return kivo.call(207, h) end
function P.dispose(h) kivo.call(208, h) end
function P.setHandleSize(h, size) return kivo.call(209, h, size) == 1 end
function P.processState(which) return kivo.call(213, which) end
function P.processConfig(iterations) kivo.call(214, iterations) end
function P.initInfo(which) return kivo.call(216, which) end
function P.log() return P.bytes(P.LOG, 0, kivo.call(217)) end
function P.handleWith(bytes)
  local h = P.newHandle(#bytes)
  P.putBytes(h, 0, bytes)
  return h
end

-- A fresh block with the name at 10 (host characters given as bytes).
function P.block(name)
  P.clear(P.BLOCK)
  if name then P.putPString(P.BLOCK, P.hb.Name, name) end
end

-- HostGetVariable into value record `area`; returns the error word.
function P.getVariable(name, area, prefixed)
  P.block(name)
  P.clear(area)
  P.put(P.BLOCK, P.hb.Pointer, 4, P.ref(area))
  return P.call(prefixed and P.svc.GetPrefixedVariable or P.svc.GetVariable)
end
function P.setVariable(name, area, prefixed)
  P.block(name)
  P.put(P.BLOCK, P.hb.Pointer, 4, P.ref(area))
  P.put(P.BLOCK, P.hb.Replace, 1, 1)
  return P.call(prefixed and P.svc.SetPrefixedVariable or P.svc.SetVariable)
end

-- ---- checks ------------------------------------------------------------------
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
function P.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what, show(expected), show(actual)), 2)
  end
end
function P.near(actual, expected, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > 1e-9 * math.max(1, math.abs(expected)) then
    error(string.format("%s: expected %s, got %s", what, show(expected), show(actual)), 2)
  end
end
function P.list(actual, expected, what)
  if type(actual) ~= "table" then error(what .. ": expected a list, got " .. show(actual), 2) end
  if #actual ~= #expected then
    error(string.format("%s: expected %d elements, got %d", what, #expected, #actual), 2)
  end
  for i = 1, #expected do
    if actual[i] ~= expected[i] then
      error(string.format("%s: element %d: expected %s, got %s", what, i, show(expected[i]), show(actual[i])), 2)
    end
  end
end
function P.fails(fn, pattern, what)
  local ok, err = pcall(fn)
  if ok then error(what .. ": expected an error", 2) end
  if pattern and not tostring(err):find(pattern) then
    error(string.format("%s: error %s does not mention %q", what, show(err), pattern), 2)
  end
end

return P
