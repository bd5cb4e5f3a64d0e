-- Variable services: HostGetVariable/HostSetVariable with the HostValue at
-- the address reference in 266, data handle ownership, and the prefixed
-- twins (interprocess prefixes "<>" and the lozenge from the resource file).
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hv, V1, V2 = P.hv, P.V1, P.V2

-- V2 made a long integer record holding `value`.
local function longRecord(value)
  P.clear(V2)
  P.put(V2, hv.Kind, 1, 9)
  P.put(V2, hv.Payload, 4, value)
  return V2
end

-- Unknown variables read as kind 5 with an error.
P.put(V1, hv.Kind, 1, 9)
if P.getVariable("nothing", V1) == 0 then error("HostGetVariable of an unknown variable must fail") end
P.eq(P.u8(V1, hv.Kind), 5, "kind 5 for an unknown variable")

-- HostSetVariable makes a variable that does not exist yet.
P.eq(P.setVariable("made", longRecord(77)), 0, "HostSetVariable of a new long integer")
P.eq(host.kind("made"), 9, "its kind")
P.eq(host.get("made"), 77, "its value")
P.clear(V2)
P.put(V2, hv.Kind, 1, 5)
if P.setVariable("undefined", V2) == 0 then error("HostSetVariable of kind 5 must fail") end

-- A new text handle replaces the old one, which the host releases.
host.var("tx", "text")
host.set("tx", "old")
P.getVariable("tx", V1)
local oldHandle = P.i32(V1, hv.TextHandle)
P.eq(P.bytes(oldHandle, 0, 3), "old", "the text's handle")
local newHandle = P.handleWith("new!")
P.clear(V2)
P.put(V2, hv.Kind, 1, 2)
P.put(V2, hv.TextLength, 2, 3)
P.put(V2, hv.TextHandle, 4, newHandle)
P.eq(P.setVariable("tx", V2), 0, "HostSetVariable of a text")
P.eq(host.get("tx"), "new", "the text length at 2 counts")
P.eq(P.handleSize(oldHandle), -1, "the replaced handle is released")
P.eq(P.handleSize(newHandle), 4, "the new handle is kept")
P.eq(P.setVariable("tx", V2), 0, "the same record again")
P.eq(P.handleSize(newHandle), 4, "setting the same handle again keeps it")

-- A string keeps the maximum length of its record.
host.var("s5", "string", 5)
P.getVariable("s5", V1)
P.putPString(V1, hv.StringText, "abcdefg")
P.setVariable("s5", V1)
P.eq(host.get("s5"), "abcde", "string cut to its maximum length")

-- Names are host characters: UTF-8 in the script, Mac OS Roman for the plug-in.
host.var("caf\u{e9}", "longint")
host.set("caf\u{e9}", 12)
P.eq(P.getVariable("caf\x8E", V1), 0, "a name with a non-ASCII character")
P.eq(P.i32(V1, hv.Payload), 12, "its value")

-- Prefixed variables: the plug-in sends the name without its prefix.
host.var("<>shared", "longint")
host.set("<>shared", 5)
host.var("\u{25CA}loz", "real")
host.set("\u{25CA}loz", 1.5)
host.var("bare", "longint")
host.set("bare", 3)
P.eq(host.get("<>loz"), 1.5, "both prefixes name one variable")
local prefixed = {
  {"shared", 9, function() P.eq(P.i32(V1, hv.Payload), 5, "<>shared") end},
  {"loz", 1, function() P.eq(P.double(V1, hv.Payload), 1.5, "lozenge-prefixed") end},
  {"bare", 9, function() P.eq(P.i32(V1, hv.Payload), 3, "a bare name is found too") end},
}
for _, c in ipairs(prefixed) do
  P.eq(P.getVariable(c[1], V1, true), 0, "HostGetPrefixedVariable " .. c[1])
  P.eq(P.u8(V1, hv.Kind), c[2], c[1] .. " kind")
  c[3]()
end
if P.getVariable("missing", V1, true) == 0 then error("HostGetPrefixedVariable of an unknown name must fail") end

-- A name that begins with a prefix's first character only is a plain name.
host.var("<half", "longint")
host.set("<half", 8)
P.eq(P.getVariable("<half", V1), 0, "HostGetVariable of <half")
P.eq(P.i32(V1, hv.Payload), 8, "<half is its own variable")
P.eq(host.kind("<>half"), 5, "and no prefixed one")
P.eq(P.setVariable("<half", longRecord(9)), 0, "HostSetVariable of <half")
P.eq(host.get("<half"), 9, "<half is updated")
P.eq(host.kind("<>half"), 5, "still no prefixed one")

P.eq(P.setVariable("fresh", longRecord(41), true), 0, "HostSetPrefixedVariable of a new name")
P.eq(host.get("<>fresh"), 41, "made with the prefix")
P.eq(host.get("\u{25CA}fresh"), 41, "reachable with the other prefix")
P.eq(host.kind("fresh"), 5, "not as a bare name")
P.eq(P.setVariable("bare", V2, true), 0, "HostSetPrefixedVariable of a bare variable")
P.eq(host.get("bare"), 41, "the bare variable is updated")
P.eq(host.kind("<>bare"), 5, "no prefixed twin is made")
print("variables ok")
