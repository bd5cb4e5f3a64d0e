-- Creates a table (arg[2], default bench_rows) of columns n, name, price,
-- day, qty with arg[1] rows (default 1,000,000) by doubling: 1,024 rows
-- inserted, then insert-selects that shift the key, then the rows beyond the
-- count deleted.
local rows = tonumber(arg[1] or "1000000")
local name = arg[2] or "bench_rows"
local login = SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER"))
local conn = SybOpen(login)
assert(conn ~= 0, "SybOpen")

local function run(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, "batch failed: " .. sql:sub(1, 80))
  while SybResults(conn) == 1 do while SybNextRow(conn) == -1 do end end
end

run("create table " .. name .. " (n int, name varchar(20), price float, day datetime, qty smallint)")
local seed, batch = 1024, {}
for n = 1, seed do
  batch[#batch + 1] = string.format("insert " .. name .. " values (%d, 'row %d', %d.5, '2024-%02d-%02d', %d)",
                                    n, n, n, n % 12 + 1, n % 28 + 1, n % 1000)
  if #batch == 128 then run(table.concat(batch, " ")); batch = {} end
end
local have = seed
while have < rows do
  run(string.format("insert %s select n + %d, name, price + %d, day, qty from %s", name, have, have, name))
  have = have * 2
end
run(string.format("delete %s where n > %d", name, rows))
host.var("count", "longint")
assert(SybCmd(conn, "select count(*) from " .. name) == 1 and SybSqlExec(conn) == 1 and SybResults(conn) == 1)
SybBind(conn, 1, "count")
SybNextRow(conn)
SybCancel(conn)
print(name .. ": " .. host.get("count") .. " rows")
SybClose(conn)
