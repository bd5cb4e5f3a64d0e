-- Shared set-up of the query dialog scripts (query_*_dialog.lua), loaded with
-- dofile: a database "querydb" whose tables have a column of each server
-- type class, a record of the plug-in's messages, and finding list rows.
-- Run on its own it only checks that it loads.
local M = {}

local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")

M.messages = {}  -- the plug-in's own message numbers, oldest first

function M.check(cond, message)
  if not cond then error(message, 2) end
end

function M.eq(actual, expected, what)
  if actual ~= expected then
    error(what .. ": expected [" .. tostring(expected) .. "], got [" .. tostring(actual) .. "]", 2)
  end
end

function M.capture()
  host.method("QueryOnMessage", function(number, state)
    if state == -1 then M.messages[#M.messages + 1] = number end
    return 0
  end)
  SybSetMessageMethod("QueryOnMessage")
end

function M.reported()
  local got = M.messages
  M.messages = {}
  return table.concat(got, ",")
end

function M.exec(connection, sql)
  M.eq(SybCmd(connection, sql), 1, "SybCmd " .. sql)
  M.eq(SybSqlExec(connection), 1, "SybSqlExec " .. sql)
  while SybResults(connection) == 1 do
    while SybNextRow(connection) == -1 do end
  end
end

-- A login, an administrator's connection in querydb and the tables:
-- items (every type class), orders (a second table) and a view.
function M.setup()
  M.check(user and password and server, "run under tools/with-tdslite")
  local login = SybLogin(user, password, server)
  M.check(login ~= 0, "SybLogin failed")
  local admin = SybOpen(login)
  M.check(admin ~= 0, "SybOpen failed")
  M.exec(admin, "create database querydb")
  M.eq(SybUseDatabase(admin, "querydb"), 1, "use querydb")
  M.exec(admin, "create table items (id int not null, name varchar(200) null, price money null, " ..
                "weight float null, born datetime null, qty tinyint not null, flag bit not null, small smallint not null)")
  M.exec(admin, "create table orders (order_id int not null, item_id int null, note varchar(40) null)")
  M.exec(admin, "create view cheap as select id, name from items where price < $5")
  for i, row in ipairs({{"O'Brien", 12.5, "2024-01-15"}, {"Smith", 100, "2023-06-01"}, {"plain", 3, "2022-02-02"}}) do
    M.exec(admin, string.format("insert items (id, name, price, weight, born, qty, flag, small) values " ..
      "(%d, '%s', %s, %d.5, '%s', %d, %d, %d)", i, row[1]:gsub("'", "''"), row[2], i, row[3], i, i % 2, i))
  end
  return login, admin
end

-- The row number (from 1) of the list row drawn as `text`.
function M.row_of(d, item, text)
  for i, row in ipairs(d:rows(item)) do
    if row.shown_first == text then return i end
  end
  error("no row " .. text .. " in list " .. item .. ": {" .. table.concat(M.texts(d, item), ",") .. "}", 2)
end

-- The texts the rows of a list show.
function M.texts(d, item)
  local texts = {}
  for i, row in ipairs(d:rows(item)) do texts[i] = row.shown_first end
  return texts
end

if not QUERY_SUPPORT_AS_LIBRARY then
  print("query_support.lua holds the query scripts' helpers; it loads")
end
return M
