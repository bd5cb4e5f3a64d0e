-- Result sets into arrays: command 62 with names as arguments and command 90
-- with names in a string or text array, a COMPUTE result folded into the
-- arrays, and paging 25 rows by a row limit of 10 (10, 10, then 5).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local conn = t.connect()

local function run(sql)
  eq(SybCmd(conn, sql), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  t.drain(conn)
end

run("create table items (n int, name varchar(20), price money, ok bit)")
local inserts = {}
for n = 1, 25 do
  inserts[#inserts + 1] = string.format("insert items values (%d, 'item %d', %d.25, %d)", n, n, n, n % 2)
end
run(table.concat(inserts, " "))

host.array("N", "longint")
host.array("Name", "string", 16)
host.array("Price", "real")
host.array("Ok", "boolean")

-- Command 62: every row, four kinds of array.
eq(SybSelectIntoArrays(conn, "select n, name, price, ok from items order by n", "N", "Name", "Price", "Ok"), 4,
   "four arrays filled")
local n, names, prices, oks = host.get("N"), host.get("Name"), host.get("Price"), host.get("Ok")
eq(#n, 25, "25 elements")
eq(n[25], 25, "last number")
eq(names[7], "item 7", "a string element")
eq(prices[3], 3.25, "a money element")
eq(oks[1], true, "boolean element 1")
eq(oks[2], false, "boolean element 2")
eq(SybConnectionStatus(conn), 0, "available after the fetch")

-- More columns than arrays, and more arrays than columns.
eq(SybSelectIntoArrays(conn, "select n, name, price from items where n < 3", "N", "Name"), 2, "two of three columns")
eq(SybSelectIntoArrays(conn, "select n from items where n < 4", "N", "Name", "Price"), 1, "one column")
eq(#host.get("N"), 3, "refilled from element 1")

-- A COMPUTE result adds one element to every array: the sum under its column.
eq(SybSelectIntoArrays(conn, "select name, n from items where n <= 4 order by n compute sum(n)", "Name", "N"), 2,
   "a select with compute")
n, names = host.get("N"), host.get("Name")
eq(#n, 5, "four rows and the compute row")
eq(n[5], 10, "the sum")
eq(names[5], "\0", "the filler in the other array: one zero character")

-- Paging with the row limit option: 10, 10, then the last 5, then nothing.
SybSetOption(3, "10")
eq(SybSelectIntoArrays(conn, "select n from items order by n", "N"), 1, "first page")
eq(#host.get("N"), 10, "first page holds 10")
eq(SybConnectionStatus(conn), 1, "rows remain pending between pages")
eq(SybSelectIntoArrays(conn, "", "N"), 1, "second page")
n = host.get("N")
eq(#n, 10, "second page holds 10")
eq(n[1], 11, "the second page continues at row 11")
eq(SybSelectIntoArrays(conn, "", "N"), 1, "third page")
n = host.get("N")
eq(#n, 5, "third page holds the last 5")
eq(n[5], 25, "the last row")
eq(SybConnectionStatus(conn), 0, "available once the rows are exhausted")
eq(SybSelectIntoArrays(conn, "", "N"), -1, "nothing left to continue")
SybSetOption(3, "0")

-- Command 90: names in a string array, its own row limit for the call.
host.array("Targets", "string", 32)
host.set("Targets", {"N", "Name"})
eq(SybSelectIntoArraysLimit(conn, "select n, name from items order by n", "Targets", 10), 2, "first page of 90")
eq(#host.get("N"), 10, "limited to 10")
eq(SybGetOption(3), "0", "the option is untouched by command 90")
eq(SybSelectIntoArraysLimit(conn, "", "Targets", 10), 2, "second page of 90")
eq(SybSelectIntoArraysLimit(conn, "", "Targets", 10), 2, "third page of 90")
eq(#host.get("Name"), 5, "the last five")
eq(host.get("Name")[5], "item 25", "the last name")

-- Names in a text array; a name array of another kind is refused.
host.array("TextTargets", "text")
host.set("TextTargets", {"Name"})
eq(SybSelectIntoArraysLimit(conn, "select name from items where n = 2", "TextTargets", 0), 1, "names from a text array")
eq(host.get("Name")[1], "item 2", "filled through the text array's name")
eq(SybSelectIntoArraysLimit(conn, "select n from items", "N", 0), -1, "a long-integer array holds no names")

-- A target that is no array: alert 1055, nothing fetched, the result flushed.
host.clear_alerts()
host.var("single", "longint")
eq(SybSelectIntoArrays(conn, "select n from items", "single"), -1, "a plain variable")
local alerts = host.alerts()
eq(#alerts, 1, "one alert")
eq(alerts[1].params[1], "1055", "alert 1055")
eq(SybConnectionStatus(conn), 0, "the result is flushed")

-- A name that is no variable at all: message 1060 at the call, the same way.
host.clear_alerts()
eq(SybSelectIntoArrays(conn, "select n from items", "NoSuchArray"), -1, "an unknown array")
alerts = host.alerts()
eq(#alerts, 1, "one alert")
eq(alerts[1].params[1], "1060", "message 1060")
eq(SybConnectionStatus(conn), 0, "the result is flushed")
SybClose(conn)
print("query_select_arrays: ok")
