-- Row positions and paging through the adapter against the server: the row
-- buffer (commands 22, 24, 27, 31 with option 14), paging that ends exactly
-- on a page boundary (commands 62 and 90 with option 3), buffer calls
-- without a result (client error, no crash), the connection limit of
-- command 45 and browse-mode updatability (command 107).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local errors = {}
host.method("OnError", function(number) errors[#errors + 1] = number return 0 end)
SybSetErrorMethod("OnError")

local conn = t.connect()
t.run(conn, "create table nums (n int)")
local inserts = {}
for n = 1, 20 do inserts[#inserts + 1] = string.format("insert nums values (%d)", n) end
t.run(conn, table.concat(inserts, " "))

-- Buffer calls with no result pending answer their failure value with a
-- client error instead of crashing.
for _, case in ipairs({{"SybFirstRow", function() return SybFirstRow(conn) end, 0},
                       {"SybLastRow", function() return SybLastRow(conn) end, 0},
                       {"SybGetRow", function() return SybGetRow(conn, 1) end, 0}}) do
  errors = {}
  eq(case[2](), case[3], case[1] .. " without a result")
  eq(#errors, 1, case[1] .. " reports one client error")
end
eq(SybCurRow(conn), 0, "no current row without a result")

-- Row buffering: reading rows 1..20, going back to row 1 and 5 puts their
-- values into the bound variable and makes them current.
eq(SybSetOpt(conn, 14, "10"), 1, "buffer 10 rows")
host.var("v", "longint")
eq(SybCmd(conn, "select n from nums order by n"), 1, "SybCmd")
eq(SybSqlExec(conn), 1, "SybSqlExec")
eq(SybResults(conn), 1, "SybResults")
eq(SybBind(conn, 1, "v"), 1, "bind")
for n = 1, 10 do eq(SybNextRow(conn), -1, "row " .. n) end
eq(host.get("v"), 10, "row 10 read")
eq(SybNextRow(conn), -3, "the buffer is full")
eq(SybFirstRow(conn), 1, "first buffered row")
eq(SybLastRow(conn), 10, "last buffered row")
eq(SybCurRow(conn), 10, "current row")
eq(SybGetRow(conn, 5), -1, "row 5 from the buffer")
eq(host.get("v"), 5, "row 5's value")
eq(SybCurRow(conn), 5, "row 5 is current")
eq(SybNextRow(conn), -1, "the next row comes from the buffer")
eq(host.get("v"), 6, "row 6's value")
eq(SybGetRow(conn, 11), -2, "row 11 is not in the buffer")
eq(SybCurRow(conn), 6, "the current row stays")
SybClrBuf(conn, 5)
eq(SybFirstRow(conn), 6, "rows 1 to 5 dropped")
eq(SybGetRow(conn, 10), -1, "back to the newest row")
eq(SybNextRow(conn), -1, "row 11 from the server")
eq(host.get("v"), 11, "row 11's value")
eq(SybGetRow(conn, 7), -1, "row 7")
eq(host.get("v"), 7, "row 7's value")
eq(SybClrOpt(conn, 14, ""), 1, "buffering off")
eq(SybCancel(conn), 1, "cancel the rest")

-- Paging by a row limit that divides the row count: the last page leaves the
-- connection available, and a further continue answers -1 and leaves the
-- arrays alone. Commands 62 and 90, plain rows and a compute row at the end.
host.array("N", "longint")
host.array("Names", "string", 8)
host.set("Names", {"N"})
local pagers = {
  {"62", function(sql) return SybSelectIntoArrays(conn, sql, "N") end},
  {"90", function(sql) return SybSelectIntoArraysLimit(conn, sql, "Names", 2) end},
}
for _, pager in ipairs(pagers) do
  local name, select = pager[1], pager[2]
  for _, case in ipairs({{"select n from nums where n <= 4 order by n", {{1, 2}, {3, 4}}},
                         {"select n from nums where n <= 3 order by n compute sum(n)", {{1, 2}, {3, 6}}}}) do
    SybSetOption(3, "2")
    local sql, pages = case[1], case[2]
    for i, page in ipairs(pages) do
      eq(select(i == 1 and sql or ""), 1, name .. " page " .. i .. " of " .. sql)
      local got = host.get("N")
      eq(#got, 2, name .. " page " .. i .. " size")
      eq(got[1], page[1], name .. " page " .. i .. " first")
      eq(got[2], page[2], name .. " page " .. i .. " second")
    end
    eq(SybConnectionStatus(conn), 0, name .. ": available after the last page of " .. sql)
    eq(select(""), -1, name .. ": nothing after the last page")
    eq(#host.get("N"), 2, name .. ": the arrays keep the last page")
    SybSetOption(3, "0")
  end
end

-- Command 45 refuses counts no program can mean.
errors = {}
eq(SybSetMaxProcs(2147483647), 0, "a huge connection limit is refused")
eq(SybSetMaxProcs(0), 0, "no connections at all is refused")
eq(#errors, 2, "each refusal reports a client error")
eq(SybSetMaxProcs(30), 1, "a sensible limit")
eq(SybGetMaxProcs(), 30, "is kept")

-- Browse mode: only a FOR BROWSE result on a table with a timestamp and a
-- unique index can be updated through browse mode.
t.run(conn, "create table plain (id int, name varchar(10))")
t.run(conn, "create table browsable (id int, name varchar(10), ts timestamp)")
t.run(conn, "create unique index browsable_id on browsable (id)")
t.run(conn, "insert plain values (1, 'a') insert browsable (id, name) values (1, 'a')")
for _, case in ipairs({{"select id, name from plain", 0},
                       {"select id, name from browsable", 0},
                       {"select id, name from browsable for browse", 1},
                       {"select 'for browse', name from browsable", 0}}) do
  eq(SybCmd(conn, case[1]), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. case[1])
  eq(SybResults(conn), 1, "SybResults " .. case[1])
  eq(SybColBrowse(conn, 2), case[2], "SybColBrowse of name in " .. case[1])
  t.finish(conn, case[1])
end

SybClose(conn)
print("row positions ok")
