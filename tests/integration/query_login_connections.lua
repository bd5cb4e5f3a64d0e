-- Logins and connections against tdslite: the right and the wrong password
-- (the message method sees the server's message), several connections from
-- one login, the open and close batches, the server name and its limit.
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")

local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local function run(conn, sql)
  eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  t.drain(conn)
end

local function count(conn, sql)
  host.var("n", "longint")
  eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  eq(SybResults(conn), 1, "SybResults " .. sql)
  eq(SybBind(conn, 1, "n"), 1, "SybBind")
  eq(SybNextRow(conn), -1, "one row of " .. sql)
  SybCancel(conn)
  return host.get("n")
end

-- The wrong password: no connection, and the server's message reaches the message method.
local messages = {}
host.method("OnMessage", function(number, state, severity, text) messages[#messages + 1] = {number, severity, text} end)
SybSetMessageMethod("OnMessage")
local bad = SybLogin(user, password .. "x", server)
assert(bad ~= 0, "a login record is built whatever the password")
eq(SybOpen(bad), 0, "SybOpen with a wrong password")
assert(#messages >= 1, "the server's login message must reach the message method")
assert(messages[1][2] >= 10, "the login failure is an error message, severity " .. tostring(messages[1][2]))

-- The right password; the login keeps its server name.
local login = SybLogin(user, password, server)
eq(SybLoginServer(login), server, "SybLoginServer")
local c1 = SybOpen(login)
assert(c1 ~= 0, "SybOpen with the right password")
eq(SybConnectionStatus(c1), 0, "a fresh connection is available")
eq(SybDead(c1), 0, "SybDead on a live connection")
eq(SybName(c1), "master", "SybName")

-- Several connections from one login, each usable on its own.
run(c1, "create table batchlog (what int)")
local c2, c3 = SybOpen(login), SybOpen(login)
assert(c2 ~= 0 and c3 ~= 0 and c2 ~= c1 and c3 ~= c2, "three distinct connections")
run(c2, "insert batchlog values (10)")
eq(count(c3, "select count(*) from batchlog"), 1, "rows seen by the third connection")
SybClose(c3)
eq(SybConnectionStatus(c3), -1, "a closed connection is unknown")
eq(SybConnectionStatus(c2), 0, "the others stay open")

-- The open and close batches run around every open and close.
SybSetOption(1, "insert batchlog values (1)")
SybSetOption(2, "insert batchlog values (2)")
eq(SybGetOption(1), "insert batchlog values (1)", "option 1 reads back")
local c4 = SybOpen(login)
assert(c4 ~= 0, "open with an open batch")
eq(SybConnectionStatus(c4), 1, "busy right after the open batch")
SybClose(c4)
SybSetOption(1, "")
SybSetOption(2, "")
eq(count(c1, "select count(*) from batchlog where what = 1"), 1, "the open batch ran once")
eq(count(c1, "select count(*) from batchlog where what = 2"), 1, "the close batch ran once")

-- A server name longer than 62 characters is cut and reported.
messages = {}
local long = SybLogin(user, password, string.rep("S", 63))
eq(#SybLoginServer(long), 62, "the server name keeps 62 characters")
assert(#messages == 1 and messages[1][1] == 1002, "message 1002 for a 63-character server name")
SybClose(c1)
SybClose(c2)
print("query_login_connections: ok")
