-- Columns of every server type the plug-in converts, bound with command 10
-- to host fields of every type, to variables of every kind and to arrays of
-- every kind, then fetched with command 9.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local conn = t.connect()

local function run(sql)
  eq(SybCmd(conn, sql), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  t.drain(conn)
end

run("create table typed (i int, s smallint, t tinyint, b bit, r real, f float, m money, sm smallmoney, " ..
    "d datetime, sd smalldatetime, c char(10), v varchar(30), bn binary(2))")
run("insert typed values (123456, -12, 200, 1, 2.5, 1234.5, 12.3456, 7.25, " ..
    "'1999-01-05 15:07:09', '2000-02-29 00:30', 'abc', 'hello world', 0x0102)")
local columns = {"i", "s", "t", "b", "r", "f", "m", "sm", "d", "sd", "c", "v", "bn"}
local number = {}
for k, name in ipairs(columns) do number[name] = k end

-- Sends the select, binds each column named in `bindings` and fetches the row.
local function fetch(bindings)
  eq(SybCmd(conn, "select " .. table.concat(columns, ", ") .. " from typed"), 1, "SybCmd select")
  eq(SybSqlExec(conn), 1, "SybSqlExec select")
  eq(SybResults(conn), 1, "SybResults select")
  for column, target in pairs(bindings) do
    eq(SybBind(conn, number[column], target), 1, "bind " .. column .. " to " .. target)
  end
  eq(SybNextRow(conn), -1, "the row")
  eq(SybNextRow(conn), -2, "the end of the rows")
  eq(SybResults(conn), 2, "the end of the batch")
end

-- Fields of every type.
host.table("T", {
  {name = "Alpha", type = "alpha", length = 20}, {name = "Real", type = "real"}, {name = "Notes", type = "text"},
  {name = "Pic", type = "picture"}, {name = "Day", type = "date"}, {name = "Flag", type = "boolean"},
  {name = "Int", type = "integer"}, {name = "Long", type = "longint"}, {name = "Clock", type = "time"},
})
host.new_record(host.table_number("T"))
fetch({f = "[T]Alpha", t = "[T]Real", v = "[T]Notes", bn = "[T]Pic", d = "[T]Day", b = "[T]Flag", s = "[T]Int",
       i = "[T]Long", sm = "[T]Clock"})
eq(host.field("[T]Alpha"), "    1234.5", "float into an alpha field (%10.20g)")
eq(host.field("[T]Real"), 200, "tinyint into a real field")
eq(host.field("[T]Notes"), "hello world", "varchar into a text field")
eq(host.field("[T]Pic"), "", "binary into a picture field is an empty picture")
eq(host.field("[T]Day"), "1999-01-05", "datetime into a date field")
eq(host.field("[T]Flag"), true, "bit into a boolean field")
eq(host.field("[T]Int"), -12, "smallint into an integer field")
eq(host.field("[T]Long"), 123456, "int into a long integer field")
eq(host.field("[T]Clock"), 0, "smallmoney into a time field")
fetch({d = "[T]Clock", sm = "[T]Alpha", c = "[T]Notes", sd = "[T]Day", bn = "[T]Long"})
eq(host.field("[T]Clock"), 15 * 3600 + 7 * 60 + 9, "datetime into a time field")
eq(host.field("[T]Alpha"), "      7.25", "smallmoney into an alpha field")
eq(host.field("[T]Notes"):sub(1, 3), "abc", "char into a text field")
eq(host.field("[T]Day"), "2000-02-29", "smalldatetime into a date field")
eq(host.field("[T]Long"), 0x02010000, "binary 0102 into a long integer field")

-- Variables of every kind.
host.var("vreal", "real"); host.var("vtext", "text"); host.var("vdate", "date"); host.var("vflag", "boolean")
host.var("vlong", "longint"); host.var("vpic", "picture"); host.var("vtime", "time"); host.var("vstr", "string", 5)
fetch({m = "vreal", v = "vtext", sd = "vdate", b = "vflag", s = "vlong", bn = "vpic", d = "vtime", c = "vstr"})
eq(host.get("vreal"), 12.3456, "money into a real")
eq(host.get("vtext"), "hello world", "varchar into a text")
eq(host.get("vdate"), "2000-02-29", "smalldatetime into a date")
eq(host.get("vflag"), true, "bit into a boolean")
eq(host.get("vlong"), -12, "smallint into a long integer")
eq(host.get("vpic"), "", "binary into a picture: empty")
eq(host.get("vtime"), 15 * 3600 + 7 * 60 + 9, "datetime into a time")
eq(host.get("vstr"), "abc  ", "char(10) into a string of 5: its first 5 characters")
fetch({sd = "vtime", v = "vstr", r = "vreal", i = "vtext"})
eq(host.get("vtime"), 30 * 60, "smalldatetime into a time")
eq(host.get("vstr"), "hello", "varchar cut to the string's length")
eq(host.get("vreal"), 2.5, "real into a real")
eq(host.get("vtext"), "123456", "int into a text")

-- Arrays of every kind that has elements: each fetched row adds one.
host.array("areal", "real"); host.array("aint", "integer"); host.array("along", "longint")
host.array("adate", "date"); host.array("atext", "text"); host.array("astr", "string", 7)
host.array("aflag", "boolean")
host.set("along", {7, 8, 9})
local arrays = {r = "areal", i = "aint", t = "along", d = "adate", v = "atext", c = "astr", b = "aflag"}
fetch(arrays)
fetch(arrays)
eq(#host.get("areal"), 2, "two rows, two elements")
eq(host.get("areal")[2], 2.5, "real into a real array")
eq(host.get("aint")[1], 123456 - 131072, "int into an integer array keeps its low 16 bits")
local longs = host.get("along")
eq(#longs, 5, "appended after the three elements it had")
eq(longs[4], 200, "tinyint into a long integer array")
eq(host.get("adate")[1], "1999-01-05", "datetime into a date array")
eq(host.get("atext")[2], "hello world", "varchar into a text array")
eq(host.get("astr")[1]:sub(1, 3), "abc", "char into a string array")
eq(host.get("aflag")[2], true, "bit into a boolean array")
SybClose(conn)
print("query_bind_types: ok")
