-- A query into host arrays, one page at a time. SybSelectIntoArraysLimit
-- fills one array per column with at most a page of rows; called again with
-- an empty text it goes on where the previous page stopped.
-- Run it with: with-tdslite -- kivohost examples/query_paging.lua
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "set KIVO_USER, KIVO_PASSWORD and KIVO_SERVER (with-tdslite sets them)")
local conn = SybOpen(SybLogin(user, password, server))
assert(conn ~= 0, "cannot connect to " .. server)

-- Sends a batch and reads through all of its results.
local function exec(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, "batch failed: " .. sql)
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end

exec("create table orders (id int not null, customer varchar(30) not null, total float not null)")
local inserts = {}
for id = 1, 23 do
  inserts[#inserts + 1] = string.format("insert orders values (%d, 'customer %d', %d.5)", id, id % 4, id * 10)
end
exec(table.concat(inserts, " "))

-- One array per column, and a string array that names them.
host.array("Ids", "longint")
host.array("Customers", "string", 31)  -- element size: longest string + 1
host.array("Totals", "real")
host.array("Columns", "string", 32)
host.set("Columns", {"Ids", "Customers", "Totals"})

local pageSize, page = 10, 0
local query = "select id, customer, total from orders order by id"
while true do
  local filled = SybSelectIntoArraysLimit(conn, query, "Columns", pageSize)
  local ids = host.get("Ids")
  if filled < 0 or #ids == 0 then break end
  page = page + 1
  local customers, totals = host.get("Customers"), host.get("Totals")
  print(string.format("page %d: %d rows", page, #ids))
  for i = 1, #ids do
    print(string.format("  %3d  %-12s %8.2f", ids[i], customers[i], totals[i]))
  end
  if #ids < pageSize then break end
  query = ""  -- the next page of the same result
end

-- All rows at once, with SybSelectIntoArrays and the arrays named directly.
local filled = SybSelectIntoArrays(conn, "select customer, count(*) from orders group by customer order by customer",
                                   "Customers", "Ids")
print(string.format("%d columns; orders per customer:", filled))
local customers, counts = host.get("Customers"), host.get("Ids")
for i = 1, #customers do print(string.format("  %-12s %d", customers[i], counts[i])) end
SybClose(conn)
