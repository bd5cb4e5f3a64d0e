-- host.* data functions: variables of every kind (values and their exact
-- HostValue records as the plug-in reads them), host tables with every
-- field type, records, selection and deletion.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hv = P.hv

local function handleText(area, lengthOffset, handleOffset)
  local h = P.i32(area, handleOffset)
  local n = lengthOffset and P.i16(area, lengthOffset) or P.handleSize(h)
  return P.bytes(h, 0, n)
end

-- kind name, kind number, initial value, new value, check of the record after the new value
local kinds = {
  {"real", 1, 0.0, 2.5, function(a) P.eq(P.double(a, hv.Payload), 2.5, "real at 2") end},
  {"text", 2, "", "h\u{e9}llo", function(a)
     P.eq(handleText(a, hv.TextLength, hv.TextHandle), "h\x8Ello", "text length at 2, handle at 4") end},
  {"date", 4, "0000-00-00", "2024-02-29", function(a)
     P.eq(P.i16(a, hv.DateDay), 29, "day at 2"); P.eq(P.i16(a, hv.DateMonth), 2, "month at 4")
     P.eq(P.i16(a, hv.DateYear), 2024, "year at 6") end},
  {"boolean", 6, false, true, function(a) P.eq(P.u8(a, hv.Payload), 1, "boolean byte at 2") end},
  {"longint", 9, 0, -123456, function(a) P.eq(P.i32(a, hv.Payload), -123456, "long at 2") end},
  {"picture", 10, "", "\0\1\255pic", function(a)
     P.eq(P.i32(a, hv.PictureSize), 6, "picture size at 2")
     P.eq(handleText(a, nil, hv.DataHandle), "\0\1\255pic", "picture handle at 6") end},
  {"time", 11, 0, 3723, function(a) P.eq(P.i32(a, hv.Payload), 3723, "seconds at 2") end},
  {"string", 24, "", "abc", function(a)
     P.eq(P.i16(a, hv.StringMax), 255, "maximum length at 2")
     P.eq(P.pstring(a, hv.StringText), "abc", "string at 4") end},
  {"blob", 30, "", "\255\0b", function(a) P.eq(handleText(a, nil, hv.DataHandle), "\255\0b", "blob handle at 6") end},
}
for _, k in ipairs(kinds) do
  local kind, number, initial, value, check = table.unpack(k)
  local name = "v_" .. kind
  host.var(name, kind)
  P.eq(host.kind(name), number, kind .. " kind")
  P.eq(host.get(name), initial, kind .. " initial value")
  host.set(name, value)
  P.eq(host.get(name), value, kind .. " value read back")
  P.eq(P.getVariable(name, P.V1), 0, kind .. " HostGetVariable error word")
  P.eq(P.u8(P.V1, hv.Kind), number, kind .. " kind byte")
  check(P.V1)
end

-- Texts and strings cross the boundary as UTF-8; times also as "HH:MM:SS".
host.var("t", "time")
host.set("t", "10:20:30")
P.eq(host.get("t"), 37230, "time from text")
host.var("short", "string", 5)
host.set("short", "abcdefgh")
P.eq(host.get("short"), "abcde", "a string variable keeps its maximum length")
P.eq(host.get("OK"), 0, "OK exists")
P.eq(host.kind("OK"), 9, "OK is a long integer")
P.eq(host.kind("nothing"), 5, "undefined kind")
P.eq(host.get("nothing"), nil, "undefined value")

-- host.set on an undefined name makes a variable of the value's kind.
for _, c in ipairs({{"new_int", 5, 9}, {"new_real", 1.5, 1}, {"new_text", "x", 2}, {"new_bool", true, 6}}) do
  host.set(c[1], c[2])
  P.eq(host.kind(c[1]), c[3], c[1] .. " kind")
  P.eq(host.get(c[1]), c[2], c[1] .. " value")
end

local badValues = {
  {"an impossible date", function() host.set("v_date", "2023-02-29") end, "date"},
  {"a malformed date", function() host.set("v_date", "29.02.2024") end, "date"},
  {"a fraction for a long integer", function() host.set("v_longint", 1.5) end, "integer"},
  {"a long integer out of range", function() host.set("v_longint", 1 << 40) end, "range"},
  {"a string for a real", function() host.set("v_real", "x") end, "number"},
  {"an unknown variable kind", function() host.var("x", "float") end, "unknown kind"},
  {"a string of 256 characters", function() host.var("x", "string", 256) end, "255"},
  {"a list for an undeclared name", function() host.set("undeclared", {1}) end, "declare"},
}
for _, c in ipairs(badValues) do P.fails(c[2], c[3], c[1]) end

-- Tables with every field type.
local fields = {
  {name = "Name", type = "alpha", length = 10, mandatory = true},
  {name = "Amount", type = "real"},
  {name = "Notes", type = "text"},
  {name = "Photo", type = "picture"},
  {name = "Born", type = "date", indexed = true},
  {name = "Active", type = "boolean"},
  {name = "Items", type = "subtable"},
  {name = "Count", type = "integer"},
  {name = "Id", type = "longint", unique = true},
  {name = "At", type = "time"},
  {name = "Data", type = "blob"},
}
local t = host.table("People", fields)
P.eq(t, 1, "first table number")
P.eq(host.table_number("People"), 1, "table_number")
P.eq(host.table_number("Nobody"), nil, "table_number of an unknown table")
local listed = host.fields("People")
P.eq(#listed, #fields, "number of fields")
for i, f in ipairs(fields) do
  local g = listed[i]
  P.eq(g.name, f.name, "field " .. i .. " name")
  P.eq(g.type, f.type, f.name .. " type")
  P.eq(g.length, f.type == "alpha" and f.length or 0, f.name .. " length")
  P.eq(g.mandatory, f.mandatory == true, f.name .. " mandatory")
  P.eq(g.indexed, f.indexed == true or f.unique == true, f.name .. " indexed")
  P.eq(g.unique, f.unique == true, f.name .. " unique")
end

local values = {
  Name = "Zo\u{eb}", Amount = -1.25, Notes = string.rep("n", 1000), Photo = "\137PNG\0",
  Born = "1999-12-31", Active = true, Count = -7, Id = 42, At = 86399, Data = "\0\1\2",
}
host.new_record("People")
P.eq(host.field("[People]Name"), "", "a new record has blank fields")
for name, v in pairs(values) do host.set_field("[People]" .. name, v) end
host.save_record("People")
for name, v in pairs(values) do P.eq(host.field("[People]" .. name), v, name .. " after saving") end
P.eq(host.field("[People]Items"), nil, "a subtable field has no value")
P.eq(host.records("People"), 1, "one record")
local first = host.selection("People")[1]

host.new_record(1)
host.set_field("[People]Name", "a name longer than ten")
P.eq(host.field("[People]Name"), "a name lon", "alpha fields keep their length")
host.set_field("[People]Id", 43)
host.save_record(1)
P.eq(host.records(1), 2, "two records")
P.list(host.selection(1), {first, first + 1}, "selection after two saves")

host.new_record(1)
host.set_field("[People]Id", 42)
P.fails(function() host.save_record(1) end, "not saved", "a unique field refuses a duplicate")

host["goto"]("People", first)
P.eq(host.field("[People]Id"), 42, "goto makes the record current")
host.set_field("[People]Count", 8)
host.save_record("People")
host["goto"]("People", first + 1)
host["goto"]("People", first)
P.eq(host.field("[People]Count"), 8, "a saved change to an existing record")
P.eq(host.get("[People]Count"), 8, "host.get of a field reference")
host.set("[People]Count", 9)
P.eq(host.field("[People]Count"), 9, "host.set of a field reference")

local badFields = {
  {"an integer field out of range", function() host.set_field("[People]Count", 40000) end, "range"},
  {"an unknown field", function() host.field("[People]Nope") end, "no field"},
  {"an unknown table", function() host.records("Nope") end, "no table"},
  {"a record that does not exist", function() host["goto"](1, 999) end, "no record"},
  {"a duplicate table", function() host.table("People", {{name = "x", type = "real"}}) end, "exists"},
  {"an alpha field of 81", function() host.table("T2", {{name = "x", type = "alpha", length = 81}}) end, "80"},
  {"an unknown field type", function() host.table("T3", {{name = "x", type = "float"}}) end, "unknown type"},
}
for _, c in ipairs(badFields) do P.fails(c[2], c[3], c[1]) end

host.delete_records("People")
P.eq(host.records("People"), 0, "no records after delete_records")
P.list(host.selection("People"), {}, "empty selection after delete_records")
P.eq(host.field("[People]Id"), nil, "no current record after delete_records")
P.fails(function() host.set_field("[People]Id", 1) end, "no current record", "set_field without a current record")

-- Record numbers are never given twice: the refused duplicate took none, and
-- deleting every record does not start the numbers again.
for id = 50, 51 do
  host.new_record("People")
  host.set_field("[People]Id", id)
  host.save_record("People")
end
P.list(host.selection("People"), {first + 2, first + 3}, "numbers after delete_records")
host.new_record("People")
host.set_field("[People]Id", 50)
P.fails(function() host.save_record("People") end, "not saved", "a duplicate after delete_records")
host.delete_records("People")
host.new_record("People")
host.set_field("[People]Id", 50)
host.save_record("People")
P.list(host.selection("People"), {first + 4}, "the number after a refused record and a second delete_records")
P.eq(host.field("[People]Id"), 50, "the saved record is current")

print("host data ok")
