-- Two-phase commit through the commit service: a service connection
-- (commands 55, 53), a distributed transaction over two site connections
-- started, built into its name, committed, scanned and removed (commands
-- 52, 54, 56 to 59), a second one aborted, and an unknown commit id refused
-- with the service's message.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local messages = {}
host.method("OnMessage", function(number, state, severity, text)
  messages[#messages + 1] = number
  return 0
end)
SybSetMessageMethod("OnMessage")

local login = SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER"))
local service = SybOpenCommit(login)
assert(service ~= 0, "SybOpenCommit")
local sites = {SybOpen(login), SybOpen(login)}
assert(sites[1] ~= 0 and sites[2] ~= 0, "two site connections")

local run = t.run

local BEGUN, COMMITTED, ABORTED, UNKNOWN = string.byte("b"), string.byte("c"), string.byte("a"), string.byte("u")

-- Each site works in a database of its own.
for i, conn in ipairs(sites) do
  run(conn, "create database site" .. i)
  run(conn, "use site" .. i)
  run(conn, "create table ledger (site int, amount int)")
end

-- Start, do the work on both sites, commit through the service, then on the sites.
local commid = SybStartXact(service, "payroll", "raise", 2)
assert(commid > 0, "a commit id from the service, got " .. tostring(commid))
eq(SybStatXact(service, commid), BEGUN, "a new transaction is begun")

local name, out = SybBuildXactString("raise", "", commid)
eq(name, commid .. ":DSCOMMIT.raise", "the transaction's name: id, service, application's name")
eq(out, name, "the out argument holds the same name")

for i, conn in ipairs(sites) do
  run(conn, "begin transaction")
  run(conn, "insert ledger values (" .. i .. ", " .. (100 * i) .. ")")
end
eq(SybCommitXact(service, commid), 1, "the service records the commit")
for _, conn in ipairs(sites) do run(conn, "commit transaction") end
eq(SybStatXact(service, commid), COMMITTED, "committed")
host.var("rows", "longint")
for _, conn in ipairs(sites) do
  eq(SybCmd(conn, "select count(*) from ledger"), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec")
  eq(SybResults(conn), 1, "SybResults")
  eq(SybBind(conn, 1, "rows"), 1, "SybBind")
  eq(SybNextRow(conn), -1, "the count")
  eq(host.get("rows"), 1, "the site's row is there")
  while SybNextRow(conn) == -1 do end
  while SybResults(conn) == 1 do end
end
eq(SybScanXact(service, commid), 1, "the service has its record")

eq(SybRemoveXact(service, commid, 1), 1, "the first site is done")
eq(SybStatXact(service, commid), COMMITTED, "still known while a site is left")
eq(SybRemoveXact(service, commid, 1), 1, "the second site is done")
eq(SybStatXact(service, commid), UNKNOWN, "forgotten once every site is done")

-- A second transaction, aborted.
local second = SybStartXact(service, "payroll", "undo", 1)
assert(second > 0, "a commit id for the second transaction, got " .. tostring(second))
eq(SybAbortXact(service, second), 1, "the service records the abort")
eq(SybStatXact(service, second), ABORTED, "aborted")
eq(SybScanXact(service, -1), 1, "a scan of every record")

-- An unknown commit id: the service says so and the command fails.
messages = {}
eq(SybCommitXact(service, 999999), 0, "commit of an unknown transaction")
local sawUnknown = false
for _, number in ipairs(messages) do sawUnknown = sawUnknown or number == 8501 end
assert(sawUnknown, "the service's message 8501 reached the message method")

SybCloseCommit(service)
eq(SybStatXact(service, second), -1, "a closed service connection gives -1")
for _, conn in ipairs(sites) do SybClose(conn) end
print("two-phase commit ok")
