-- Project methods: numbers, HostCallMethod with parameter records of every
-- kind the plug-in sends and results by record 0's kind, HostEvaluateText
-- with "name(arg;arg)" texts, failures, and re-entry into the plug-in.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hb, hv, svc, B = P.hb, P.hv, P.svc, P.BLOCK
local SIZE = P.HOST_VALUE_SIZE

local seen
local sum = host.method("Sum", function(...) seen = table.pack(...); return seen[1] + seen[2] end)
local echo = host.method("Echo", function(v) return v end)
local boom = host.method("Boom", function() error("kaboom") end)
local reenter = host.method("Reenter", function(option) return SybGetOption(option) .. "/" .. SybLogin("in", "", "") end)
P.eq(sum, 1, "first method number")
P.eq(host.method("Sum", function(...) seen = table.pack(...); return seen[1] + seen[2] end), 1, "re-registering keeps the number")

-- Parameter records 1..n as the plug-in writes them.
local function writeParams(h, params)
  for i, p in ipairs(params) do
    local base = i * SIZE
    P.put(h, base + hv.Kind, 1, p.kind)
    if p.kind == 9 or p.kind == 11 then P.put(h, base + hv.Payload, 4, p.value)
    elseif p.kind == 1 then P.putDouble(h, base + hv.Payload, p.value)
    elseif p.kind == 6 then P.put(h, base + hv.Payload, 1, p.value and 1 or 0)
    elseif p.kind == 24 then P.put(h, base + hv.StringMax, 2, 255); P.putPString(h, base + hv.StringText, p.value)
    elseif p.kind == 4 then
      P.put(h, base + hv.DateDay, 2, p.d); P.put(h, base + hv.DateMonth, 2, p.m); P.put(h, base + hv.DateYear, 2, p.y)
    elseif p.kind == 2 then
      P.put(h, base + hv.TextLength, 2, #p.value); P.put(h, base + hv.TextHandle, 4, P.handleWith(p.value))
    end
  end
end

local function callMethod(number, resultKind, params)
  local h = P.newHandle((1 + #params) * SIZE)
  P.put(h, hv.Kind, 1, resultKind)
  if resultKind == 24 then P.put(h, hv.StringMax, 2, 255) end
  writeParams(h, params)
  P.block()
  P.put(B, hb.Pointer, 4, h)
  P.put(B, hb.Result, 4, number)
  P.put(B, hb.Result2, 4, #params)
  return P.call(svc.CallMethod), h
end

-- The error method's five parameters (kinds 9, 9, 9, 24, 9) and a few more kinds.
local err, h = callMethod(sum, 1, {
  {kind = 9, value = 20018}, {kind = 9, value = 7}, {kind = 9, value = -1}, {kind = 24, value = "caf\x8E 'quoted'"},
  {kind = 9, value = 0}, {kind = 1, value = 2.5}, {kind = 6, value = true}, {kind = 4, d = 9, m = 8, y = 2021},
  {kind = 2, value = "a text"}, {kind = 11, value = 61},
})
P.eq(err, 0, "HostCallMethod error word")
P.eq(P.double(h, hv.Payload), 20025.0, "real result in record 0")
P.list({table.unpack(seen, 1, seen.n)},
       {20018, 7, -1, "caf\u{e9} 'quoted'", 0, 2.5, true, "2021-08-09", "a text", 61}, "parameters as Lua values")
P.eq(math.type(seen[1]), "integer", "a long integer parameter is a Lua integer")

-- Record 0's kind decides the result's form.
local results = {
  {9, 41, function(rh) P.eq(P.i32(rh, hv.Payload), 41, "long integer result") end},
  {24, "h\u{e9}", function(rh) P.eq(P.pstring(rh, hv.StringText), "h\x8E", "string result") end},
  {6, true, function(rh) P.eq(P.u8(rh, hv.Payload), 1, "boolean result") end},
  {1, 0.5, function(rh) P.eq(P.double(rh, hv.Payload), 0.5, "real result") end},
}
for _, r in ipairs(results) do
  local value = r[2]
  local number = host.method("Const", function() return value end)
  local e, rh = callMethod(number, r[1], {})
  P.eq(e, 0, "HostCallMethod with result kind " .. r[1])
  P.eq(P.u8(rh, hv.Kind), r[1], "result kind kept")
  r[3](rh)
end

-- Failures: an unknown number, a method that raises, a handle too small.
if callMethod(99, 1, {}) == 0 then error("an unknown method number must fail") end
if callMethod(boom, 1, {}) == 0 then error("a method that raises must fail the service") end
P.block()
P.put(B, hb.Pointer, 4, P.newHandle(SIZE))
P.put(B, hb.Result, 4, sum)
P.put(B, hb.Result2, 4, 2)
if P.call(svc.CallMethod) == 0 then error("a handle without room for the parameters must fail") end

-- Re-entry: the method runs plug-in commands while the plug-in waits in HostCallMethod.
err, h = callMethod(reenter, 24, {{kind = 9, value = 3}})
P.eq(err, 0, "re-entering method")
P.eq(P.pstring(h, hv.StringText), "r12/4003", "commands run from inside a method")
P.eq(P.log(), "4|S:in|S:|S:|", "the inner command reached the plug-in")

-- HostEvaluateText: the handle holds the whole text; 272 points at the result record.
local function evaluate(text)
  local th = P.handleWith(text)
  P.clear(P.V2, 0x77)
  P.block()
  P.put(B, hb.Pointer, 4, th)
  P.put(B, hb.Result, 4, P.ref(P.V2))
  return P.call(svc.EvaluateText)
end
host.method("Add", function(a, b, s) seen = {a, b, s}; return a + b end)
host.method("Pi", function() return 3.25 end)
host.method("Greet", function(name) return "hi " .. name end)
host.method("Yes", function() return true end)
host.method("Login", function(user) return SybLogin(user, "", "") end)
local evaluations = {
  {'Add(2;3.5;"x;y")', 1, function() P.eq(P.double(P.V2, hv.Payload), 5.5, "real result")
     P.list(seen, {2, 3.5, "x;y"}, "arguments"); P.eq(math.type(seen[1]), "integer", "2 is an integer") end},
  {' Add ( -1 ; 1e3 ; "" ) ', 1, function() P.eq(P.double(P.V2, hv.Payload), 999.0, "spaces and exponents") end},
  {"Pi", 1, function() P.eq(P.double(P.V2, hv.Payload), 3.25, "no parentheses") end},
  {"Pi()", 1, function() P.eq(P.double(P.V2, hv.Payload), 3.25, "empty parentheses") end},
  {'Greet("caf\x8E")', 24, function() P.eq(P.pstring(P.V2, hv.StringText), "hi caf\x8E", "string result") end},
  {"Yes", 6, function() P.eq(P.u8(P.V2, hv.Payload), 1, "boolean result") end},
  {'Login("x")', 1, function() P.eq(P.double(P.V2, hv.Payload), 4003.0, "a command run from an evaluation") end},
}
for _, e in ipairs(evaluations) do
  P.eq(evaluate(e[1]), 0, "HostEvaluateText " .. e[1])
  P.eq(P.u8(P.V2, hv.Kind), e[2], "result kind of " .. e[1])
  e[3]()
end
for _, text in ipairs({"Nope(1)", "Add(1;", "Add(1;2)x", "Add(one)", "Boom()", "", '(1)'}) do
  if evaluate(text) == 0 then error("HostEvaluateText " .. text .. " must fail") end
  P.eq(P.u8(P.V2, hv.Kind), 5, "kind 5 after the failed " .. text)
end
print("methods ok")
