-- Arrays: host.array/host.set/host.get and the exact array data the plug-in
-- reads (element 0..n, string arrays' size word, boolean bits, reals of 8
-- bytes big-endian or 10 bytes native), and arrays grown and cleared the way
-- the plug-in does it. Argument: the real size (8 or 10).
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hv, hb, V1 = P.hv, P.hb, P.V1
local realSize = tonumber(arg[1])

local function record(name)
  P.eq(P.getVariable(name, V1), 0, "HostGetVariable " .. name)
  return P.i32(V1, hv.ArrayCount), P.i32(V1, hv.ArrayHandle)
end

local function readReal(h, i)
  if realSize == 8 then return string.unpack(">d", P.bytes(h, i * 8, 8)) end
  P.eq(P.bytes(h, i * 10 + 8, 2), "\0\0", "the last two bytes of a 10-byte real")
  return (string.unpack("<d", P.bytes(h, i * 10, 8)))
end

-- name, kind name, kind number, size argument, values, bytes for n elements, check of element i
local arrays = {
  {"reals", "real", 14, nil, {1.5, -2.25, 1e10}, function(n) return (n + 1) * realSize end,
   function(h, i, v) P.eq(readReal(h, i), v, "real element " .. i) end},
  {"ints", "integer", 15, nil, {1, -2, 32767}, function(n) return (n + 1) * 2 end,
   function(h, i, v) P.eq(P.i16(h, i * 2), v, "integer element " .. i) end},
  {"longs", "longint", 16, nil, {70000, -1, 0}, function(n) return (n + 1) * 4 end,
   function(h, i, v) P.eq(P.i32(h, i * 4), v, "long element " .. i) end},
  {"dates", "date", 17, nil, {"2024-01-02", "0000-00-00"}, function(n) return (n + 1) * 6 end,
   function(h, i, v)
     local y, m, d = v:match("(%d+)-(%d+)-(%d+)")
     P.eq(P.i16(h, i * 6), tonumber(d), "day of element " .. i)
     P.eq(P.i16(h, i * 6 + 2), tonumber(m), "month of element " .. i)
     P.eq(P.i16(h, i * 6 + 4), tonumber(y), "year of element " .. i) end},
  {"texts", "text", 18, nil, {"a", "b\u{e9}c"}, function(n) return (n + 1) * 6 end,
   function(h, i, v)
     local host_text = v:gsub("\u{e9}", "\x8E")
     P.eq(P.i16(h, i * 6), #host_text, "text length of element " .. i)
     P.eq(P.bytes(P.i32(h, i * 6 + 2), 0, #host_text), host_text, "text handle of element " .. i) end},
  {"strings", "string", 21, 6, {"ab", "cdefg"}, function(n) return 2 + (n + 1) * 6 end,
   function(h, i, v)
     P.eq(P.i16(h, 0), 6, "element size word")
     P.eq(P.pstring(h, 2 + i * 6), v, "string element " .. i) end},
  {"bools", "boolean", 22, nil, {true, false, true, true, false, false, false, false, true, true},
   function(n) return n // 8 + 1 end,
   function(h, i, v) P.eq(P.u8(h, i // 8) >> (i % 8) & 1, v and 1 or 0, "bit of element " .. i) end},
}
for _, a in ipairs(arrays) do
  local name, kindName, kind, size, values, bytes, check = table.unpack(a)
  host.array(name, kindName, size)
  P.eq(host.kind(name), kind, name .. " kind")
  P.list(host.get(name), {}, name .. " starts empty")
  local count, h = record(name)
  P.eq(count, 0, name .. " count")
  P.eq(P.handleSize(h), bytes(0), name .. " data of element 0 only")
  host.set(name, values)
  P.list(host.get(name), values, name .. " read back")
  count, h = record(name)
  P.eq(P.u8(V1, hv.Kind), kind, name .. " kind byte")
  P.eq(count, #values, name .. " count at 2")
  P.eq(P.handleSize(h), bytes(#values), name .. " data size")
  for i, v in ipairs(values) do check(h, i, v) end
end
P.eq(P.u8(select(2, record("bools")), 0), 0x1A, "first byte of the boolean bits")
P.eq(P.u8(select(2, record("bools")), 1), 0x06, "second byte of the boolean bits")

-- Element size, current element, pictures.
host.array("s6", "string", 6)
host.set("s6", {"abcdefgh"})
P.list(host.get("s6"), {"abcde"}, "string elements keep size - 1 characters")
P.eq(host.current("ints"), 0, "current element starts at 0")
P.eq(host.current("ints", 2), 2, "current element set")
record("ints")
P.eq(P.i16(V1, hv.ArrayCurrent), 2, "current element at 10")
host.array("pics", "picture")
host.set("pics", {"\1\2", "\3"})
P.list(host.get("pics"), {"\1\2", "\3"}, "picture array")
P.eq(record("pics"), 2, "picture array count")
P.fails(function() host.set("ints", {40000}) end, "range", "an integer element out of range")
P.fails(function() host.set("dates", {"2024-13-01"}) end, "date", "a bad date element")
P.fails(function() host.current("made_up") end, "no variable", "current of an unknown array")

-- Growing as the plug-in does: resize the data, write the element, count, replace flag 0.
host.array("grow", "boolean")
host.set("grow", {true, true, true, true, true, true, true})
local _, h = record("grow")
P.eq(P.setHandleSize(h, 8 // 8 + 1), true, "resize for element 8")
P.put(h, 1, 1, 0)
P.put(h, 1, 1, 1)
P.put(V1, hv.ArrayCount, 4, 8)
P.block("grow"); P.put(P.BLOCK, hb.Pointer, 4, P.ref(V1)); P.put(P.BLOCK, hb.Replace, 1, 0)
P.eq(P.call(P.svc.SetVariable), 0, "write the grown array back")
P.list(host.get("grow"), {true, true, true, true, true, true, true, true}, "element 8 in bit 0 of the second byte")

-- A real appended through HostDoubleToReal.
local count
count, h = record("reals")
P.eq(P.setHandleSize(h, (count + 2) * realSize), true, "resize for one more real")
P.block()
P.putDouble(P.BLOCK, hb.Real, 6.125)
P.eq(P.call(P.svc.DoubleToReal), 0, "HostDoubleToReal")
P.putBytes(h, (count + 1) * realSize, P.bytes(P.BLOCK, hb.Real, 8))
P.put(V1, hv.ArrayCount, 4, count + 1)
P.block("reals"); P.put(P.BLOCK, hb.Pointer, 4, P.ref(V1))
P.call(P.svc.SetVariable)
P.eq(host.get("reals")[count + 1], 6.125, "a real appended through HostDoubleToReal")
-- ... and read back through HostRealToDouble.
P.block()
P.putBytes(P.BLOCK, hb.Real, P.bytes(h, 1 * realSize, 8))
P.call(P.svc.RealToDouble)
P.eq(P.double(P.BLOCK, hb.Real), 1.5, "element 1 through HostRealToDouble")

-- Clearing as the plug-in does: a new handle with element 0, count 0, replace flag 1.
local texts
count, texts = record("texts")
local oldElement = P.i32(texts, 6 + 2)
local cleared = P.handleWith(P.bytes(texts, 0, 6))
P.put(V1, hv.ArrayHandle, 4, cleared)
P.put(V1, hv.ArrayCount, 4, 0)
P.block("texts"); P.put(P.BLOCK, hb.Pointer, 4, P.ref(V1)); P.put(P.BLOCK, hb.Replace, 1, 1)
P.call(P.svc.SetVariable)
P.list(host.get("texts"), {}, "cleared text array")
P.eq(P.handleSize(texts), -1, "the old data handle is released")
P.eq(P.handleSize(oldElement), -1, "the old elements' text handles are released")
P.eq(P.handleSize(cleared), 6, "the new data is kept")
print("arrays ok")
