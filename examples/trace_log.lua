-- Tracing to a log file. While the debug window is open, every command
-- writes its name, arguments and result to the trace, and so does every
-- server message and client-library error; SybTrace adds a text of ours.
-- host.trace() returns the window's text, which this program saves to a file.
-- (The debug window can also log to a file itself, from its File menu; saving
-- host.trace() works the same with either UI driver and needs no dialog.)
-- Run it with: with-tdslite -- kivohost examples/trace_log.lua [LOG]
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "set KIVO_USER, KIVO_PASSWORD and KIVO_SERVER (with-tdslite sets them)")
local logPath = arg[1] or "kivopack-trace.log"

-- Server messages come to this method instead of an alert (they are traced
-- either way).
host.method("OnMessage", function(number, state, severity, text)
  print(string.format("server message %d, severity %d: %s", number, severity, text))
  return 0
end)
SybSetMessageMethod("OnMessage")

SybOpenDebugWindow()
SybTrace("-- trace_log.lua starts")
local conn = SybOpen(SybLogin(user, password, server))
assert(conn ~= 0, "cannot connect to " .. server)
local function exec(sql)
  local ok = SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
  return ok
end
exec("create table notes (id int, note varchar(40))")
exec("insert notes values (1, 'traced')")
exec("select nothing from no_such_table")  -- a server error, traced
SybClose(conn)
SybTrace("-- trace_log.lua ends")

local text = host.trace()
SybCloseDebugWindow()
SybSetMessageMethod("")

-- The trace ends its lines with CR LF; the log file gets plain line ends.
local file = assert(io.open(logPath, "w"))
local lines = 0
for line in text:gmatch("([^\r\n]*)\r?\n") do
  file:write(line, "\n")
  lines = lines + 1
end
file:close()
print(string.format("%d lines written to %s", lines, logPath))

-- Show the blocks about the failed statement (a block per command, blank
-- lines between). Handles are numbers that change from run to run, so they
-- are masked here.
local block = {}
local function show()
  local whole = table.concat(block, "\n")
  if whole:find("no_such_table", 1, true) then print((whole:gsub("%(%d%d%d%d%d+%)", "(#)"))) end
  block = {}
end
for line in io.lines(logPath) do
  if line == "" then show() else block[#block + 1] = "  " .. line end
end
show()
