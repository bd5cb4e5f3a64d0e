-- Shared set-up of the table link scripts (link_*.lua), loaded with dofile:
-- a login to the tdslite server named by KIVO_SERVER, a database "linkdb"
-- with a people table, batch helpers, and a record of every plug-in and
-- server message so a script can assert which numbers were reported.
-- Run on its own it only checks that it loads.
local M = {}

local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")

M.messages = {}   -- {number=, state=, severity=, text=} of every message and plug-in message
M.errors = {}     -- {number=, severity=} of every client-library error

function M.capture()
  host.method("LinkOnMessage", function(number, state, severity, text)
    M.messages[#M.messages + 1] = {number = number, state = state, severity = severity, text = text}
    return 0
  end)
  host.method("LinkOnError", function(number, severity)
    M.errors[#M.errors + 1] = {number = number, severity = severity}
    return 2
  end)
  SybSetMessageMethod("LinkOnMessage")
  SybSetErrorMethod("LinkOnError")
end

-- The plug-in's own message numbers reported since the last call (state -1), in order.
function M.reported()
  local numbers = {}
  for _, m in ipairs(M.messages) do
    if m.state == -1 then numbers[#numbers + 1] = m.number end
  end
  M.messages = {}
  M.errors = {}
  return numbers
end

function M.expect_reported(expected, what)
  local got = M.reported()
  local same = #got == #expected
  for i = 1, #expected do same = same and got[i] == expected[i] end
  assert(same, string.format("%s: expected messages {%s}, got {%s}", what, table.concat(expected, ","), table.concat(got, ",")))
end

function M.login()
  assert(user and password and server, "KIVO_USER, KIVO_PASSWORD and KIVO_SERVER must be set (run under tools/with-tdslite)")
  local login = SybLogin(user, password, server)
  assert(login ~= 0, "SybLogin failed")
  return login
end

function M.open(login, database)
  local connection = SybOpen(login)
  assert(connection ~= 0, "SybOpen failed")
  if database then assert(SybUseDatabase(connection, database) == 1, "cannot use database " .. database) end
  return connection
end

-- Runs a batch on `connection` and drops its rows; fails the script when it fails.
function M.exec(connection, sql)
  assert(SybCmd(connection, sql) == 1, "SybCmd failed for: " .. sql)
  assert(SybSqlExec(connection) == 1, "SybSqlExec failed for: " .. sql)
  while SybResults(connection) == 1 do
    while SybNextRow(connection) == -1 do end
  end
end

-- The rows of a select as lists of strings (null columns as "").
local bound = 0
function M.rows(connection, sql, columns)
  assert(SybCmd(connection, sql) == 1, "SybCmd failed for: " .. sql)
  assert(SybSqlExec(connection) == 1, "SybSqlExec failed for: " .. sql)
  local rows = {}
  while SybResults(connection) == 1 do
    local names = {}
    for c = 1, columns do
      bound = bound + 1
      names[c] = "zzLinkValue" .. bound
      host.var(names[c], "string", 255)
      SybBind(connection, c, names[c])
    end
    while SybNextRow(connection) == -1 do
      local row = {}
      for c = 1, columns do row[c] = host.get(names[c]) end
      rows[#rows + 1] = row
    end
  end
  return rows
end

-- The single value of a one-row, one-column select.
function M.value(connection, sql)
  local rows = M.rows(connection, sql, 1)
  assert(#rows == 1, "expected one row from: " .. sql .. ", got " .. #rows)
  return rows[1][1]
end

-- The number of server sessions (sp_who) once it settles at `expected`:
-- the server ends a closed connection's session shortly after the close.
function M.sessions(connection, expected)
  local count = #M.rows(connection, "sp_who", 1)
  for _ = 1, 40 do
    if expected == nil or count == expected then break end
    os.execute("sleep 0.05")
    count = #M.rows(connection, "sp_who", 1)
  end
  return count
end

-- A database "linkdb" with table people (id unique) holding `count` rows:
-- id i, name "name i", salary i*10, score i/2.
function M.people(admin, count)
  M.exec(admin, "create database linkdb")
  assert(SybUseDatabase(admin, "linkdb") == 1, "cannot use linkdb")
  M.exec(admin, "create table people (id int not null, name varchar(40) null, salary money null, score float null)")
  M.exec(admin, "create unique index people_id on people(id)")
  for i = 1, count do
    M.exec(admin, string.format("insert people (id, name, salary, score) values (%d, 'name %d', %d, %g)", i, i, i * 10, i / 2))
  end
end

-- The host table People mirroring it.
function M.people_table()
  return host.table("People", {
    {name = "id", type = "longint"},
    {name = "name", type = "alpha", length = 40},
    {name = "salary", type = "real"},
    {name = "score", type = "real"},
  })
end

-- ---- link documents as the plug-in lays them out ------------------------------
local function le32(n)
  return string.char(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, (n >> 24) & 0xFF)
end
-- A four-character code as stored: its 32-bit number in little-endian order.
function M.code(four) return four:reverse() end
function M.pstr(s) return string.char(#s) .. s end
function M.chunk(id, data)
  return M.code(id) .. le32(#data) .. data .. (#data % 2 == 1 and "\0" or "")
end
function M.group(id, kind, ...)
  local body = M.code(kind) .. table.concat({...})
  return M.code(id) .. le32(#body) .. body
end
function M.bind(column, columnType, field, fieldType)
  return M.chunk("BIND", M.pstr(column .. "\t" .. columnType) .. M.pstr(field .. "\t" .. fieldType))
end

-- Writes a link document into the current folder, with its type and creator.
function M.write_document(name, bytes)
  local file = assert(io.open(name, "wb"))
  file:write(bytes)
  file:close()
  local info = assert(io.open("." .. name .. ".finf", "wb"))
  info:write(M.code("Cont") .. M.code("KVDB"))
  info:close()
end

if not LINK_SUPPORT_AS_LIBRARY then
  print("link_support.lua holds the link scripts' helpers; it loads")
end
return M
