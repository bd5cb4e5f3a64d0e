-- Commands as Lua globals: arguments marshalled by shape, results by kind,
-- out arguments after the result, and the errors of bad arguments.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")

host.array("targets", "string", 32)
host.set("targets", {"x", "y"})

-- name, arguments, expected results (in order), expected argument log
local cases = {
  {"SybLogin", {"u", "p", "srv"}, {4003}, "4|S:u|S:p|S:srv|"},
  {"SybOpen", {0xF0000001}, {5001}, "5|H:-268435455|"},
  {"SybCmd", {7, "select 1"}, {6002}, "6|H:7|T:8:select 1|"},
  {"SybBind", {1, -2, "[T]F"}, {10003}, "10|H:1|I:-2|O:[T]F|"},
  {"SybGetOption", {3}, {"r12"}, "12|I:3|"},
  {"SybNewLink", {1, "db", "t", true, 0, 5}, {66006}, "66|H:1|S:db|S:t|F:1|F:0|H:5|"},
  {"SybBuildXactString", {"a", "b", 7}, {"r52", "out52"}, "52|S:a|S:b|L:7|"},
  {"SybTabSource", {1, 2}, {"r112", 112112}, "112|H:1|I:2|"},
  {"SybRetData", {1, 2, "x", "y"}, {114005, -114}, "114|H:1|I:2|O:x|O:y|"},
  {"SybSqlEditor", {1, "db", "a text"}, {"a text+edited"}, "86|H:1|S:db|T:6:a text|"},
  {"SybQueryClauseText", {5}, {"text87"}, "87|H:5|"},
  {"SybSelectIntoArrays", {1, "sel", "a", "b", "c"}, {62003}, "62|H:1|T:3:sel|O:a|O:b|O:c|"},
  {"SybSelectIntoArraysLimit", {1, "sel", "targets", 10}, {90004}, "90|H:1|T:3:sel|A:21/2|I:10|"},
  {"SybClose", {1}, {}, "11|H:1|"},
  {"SybLoadLibrary", {}, {120000}, "120|"},
  {"SybLogin", {"\u{e9}", "", ""}, {4003}, "4|S:\x8E|S:|S:|"},  -- UTF-8 in, Mac OS Roman to the plug-in
}
for _, case in ipairs(cases) do
  local name, args, expected, log = table.unpack(case)
  local results = table.pack(_G[name](table.unpack(args)))
  P.eq(results.n, #expected, name .. " number of results")
  for i = 1, #expected do P.eq(results[i], expected[i], name .. " result " .. i) end
  P.eq(P.log(), log, name .. " arguments seen by the plug-in")
end

-- Command 62 takes up to 22 object names, past the ten copied pointers.
local names = {}
for i = 1, 22 do names[i] = "n" .. i end
SybSelectIntoArrays(1, "s", table.unpack(names))
P.eq(P.log(), "62|H:1|T:1:s|O:" .. table.concat(names, "|O:") .. "|", "22 object names")
P.fails(function() names[23] = "n23"; SybSelectIntoArrays(1, "s", table.unpack(names)) end, "22", "23 object names")

-- kivo.call: any selector; nil when the slot is left untouched.
P.eq(kivo.call(4, "u", "p", "s"), 4003, "kivo.call of a command")
P.eq(kivo.call(50), nil, "selector 50")
P.eq(kivo.call(93), nil, "selector 93")
P.eq(kivo.call(999, 1, "two", true), nil, "an unknown selector")
P.eq(kivo.call(11, 1), nil, "a command without a result through kivo.call")
P.eq(select("#", SybClose(1)), 0, "a command without a result returns nothing")

-- Texts and strings at their limits.
P.eq(SybGetOption(1), "r12", "short string")
SybLogin(string.rep("s", 255), "", "")
P.eq(#P.log(), #"4|S:|S:|S:|" + 255, "a 255-byte string is passed whole")
local long = string.rep("t", 32767)
P.eq(SybCmd(1, long), 6002, "a 32767-byte text")
P.eq(P.log(), "6|H:1|T:32767:" .. long .. "|", "the whole text reaches the plug-in")

local bad = {
  {"a string of 256 bytes", function() SybLogin(string.rep("s", 256), "", "") end, "255"},
  {"a text of 32768 bytes", function() SybCmd(1, string.rep("t", 32768)) end, "32767"},
  {"an integer out of range", function() SybBind(1, 40000, "x") end, "range"},
  {"a flag of 2", function() SybNewLink(1, "db", "t", 2, 0, 0) end, "flag"},
  {"a missing argument", function() SybCmd(1) end, "missing"},
  {"too many arguments", function() SybClose(1, 2) end, "arguments"},
  {"a string for a handle", function() SybClose("x") end, "integer"},
  {"an unknown array", function() SybSelectIntoArraysLimit(1, "s", "nosuch", 1) end, "nosuch"},
}
for _, case in ipairs(bad) do P.fails(case[2], case[3], case[1]) end
-- 128 two-byte UTF-8 characters are 128 host characters: that fits.
SybLogin(string.rep("\u{e9}", 128), "", "")
P.eq(P.log(), "4|S:" .. string.rep("\x8E", 128) .. "|S:|S:|", "length is counted in host characters")

print("commands ok")
