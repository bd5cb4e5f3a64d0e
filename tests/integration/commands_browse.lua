-- Browse mode through the server: the tables and source columns of a
-- result set (commands 107, 108, 110 to 112, answered by the adapter from
-- the server's column formats), and the functions FreeTDS lacks (104, 105,
-- 106, 109), which report message 1070 and give their failure values.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local reported = {}
host.method("OnMessage", function(number, state, severity, text)
  if state == -1 then reported[#reported + 1] = number end
  return 0
end)
SybSetMessageMethod("OnMessage")

local conn = t.connect()

local function run(sql) t.run(conn, sql) end

-- A server marks columns updatable only in browse mode, on tables with a
-- timestamp and a unique index.
run("create table authors (au_id int, au_name varchar(30), timestamp) create unique index authors_id on authors (au_id)")
run("create table titles (title_id int, au_id int, title varchar(40), timestamp) " ..
    "create unique index titles_id on titles (title_id)")
run("insert authors (au_id, au_name) values (1, 'Ada') insert titles (title_id, au_id, title) values (10, 1, 'Notes')")

eq(SybCmd(conn, "select titles.title, authors.au_name as writer, 1 + 1 as two " ..
                "from titles, authors where titles.au_id = authors.au_id for browse"), 1, "SybCmd")
eq(SybSqlExec(conn), 1, "SybSqlExec")
eq(SybResults(conn), 1, "SybResults")
eq(SybNextRow(conn), -1, "the row")

eq(SybTabCount(conn), 2, "two tables behind the result")
eq(SybTabName(conn, 1), "titles", "table 1: the table of the first column")
eq(SybTabName(conn, 2), "authors", "table 2")
eq(SybTabName(conn, 3), "", "no table 3")
local name, number = SybTabSource(conn, 2)
eq(name, "authors", "column 2 comes from authors")
eq(number, 2, "which is table 2")
name, number = SybTabSource(conn, 3)
eq(name, "", "an expression comes from no table")
eq(number, 0, "table number 0")
eq(SybColSource(conn, 2), "au_name", "the column behind the alias")
eq(SybColBrowse(conn, 1), 1, "a column of a browsable table read FOR BROWSE can be updated")
eq(SybColBrowse(conn, 3), 0, "an expression cannot be updated")

-- The functions FreeTDS does not provide.
reported = {}
eq(SybQual(conn, 1, "titles"), "", "no qualifier")
eq(SybTsNewVal(conn), "", "no new timestamp")
eq(SybTsPut(conn, "0001", 1, "titles"), 0, "SybTsPut fails")
eq(SybTabBrowse(conn, 1), 0, "SybTabBrowse fails")
eq(SybTxTsNewVal(conn), "", "no new text timestamp")
eq(SybTxTsPut(conn, "0001", 1), 0, "SybTxTsPut fails")
eq(#reported, 6, "one message per command")
for _, n in ipairs(reported) do eq(n, 1070, "the message that the library lacks the function") end

while SybNextRow(conn) == -1 do end
while SybResults(conn) == 1 do end

-- The same columns without FOR BROWSE carry no browse information.
eq(SybCmd(conn, "select titles.title from titles"), 1, "SybCmd")
eq(SybSqlExec(conn), 1, "SybSqlExec")
eq(SybResults(conn), 1, "SybResults")
eq(SybColBrowse(conn, 1), 0, "a column of a select without FOR BROWSE cannot be updated through browse mode")
while SybNextRow(conn) == -1 do end
while SybResults(conn) == 1 do end
SybClose(conn)
print("browse ok")
