-- The command trace end to end: the debug window is opened with command 94,
-- a dozen commands run against the server, and host.trace() must hold
-- exactly the lines the trace composes for them: a blank line and the
-- command's name, the labelled argument lines, the server's messages at or
-- above the severity threshold, and the result line. Every line ends with a
-- carriage return and a line feed. Closing the window empties the text.

-- The words of the trace labels (string list 13267 of the host's resource
-- file) that these commands use, by the role each plays.
local label = {
  yes = "true",                      -- 2
  login = "Login record ",           -- 5
  busy = " busy",                    -- 6
  available = " available",          -- 7
  connection = "Connection ",        -- 14
  result = "Result: ",               -- 15
  command_text = "Command text: ",   -- 19
  number = "Number: ",               -- 24
  message_number = "Message number: ",  -- 25
  state = "State: ",                 -- 26
  severity = "Severity: ",           -- 27
  text = "Text: ",                   -- 28
  server_message = "Server message", -- 39
  invalid = " invalid handle",       -- 47
  long_integer = "  long integer variable",  -- 55 + kind 9
  option = "Option: ",               -- 93
  row_limit = "3 (row limit)",       -- 93 + 3
  value = "Value: ",                 -- 98
  note = "Note: ",                   -- 99
  batch = "Batch: ",                 -- 111
}

-- The expected lines, composed as the trace composes them.
local expected = {}
local function add(line) expected[#expected + 1] = line end
local function command(name) add("") add(name) end
local function result(value) add(label.result .. value) end
local function connection(handle, status) add(label.connection .. "(" .. handle .. ")" .. status) end
local function login_line(handle) add(label.login .. "(" .. handle .. ")") end
local function server_message(handle, status, number, state, severity, text)
  add(label.server_message)
  connection(handle, status)
  add(label.message_number .. number)
  add(label.state .. state)
  add(label.severity .. severity)
  add(label.text .. text)
end
local code_words = {
  [0] = "FAIL (0)", [1] = "SUCCEED (1)", [2] = "NO_MORE_RESULTS (2)",
  [-1] = "REG_ROW (-1)", [-2] = "NO_MORE_ROWS (-2)", [-3] = "BUF_FULL (-3)",
}
local function code_word(code) return code_words[code] or ("computeid " .. code) end

local eq = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua").eq

-- Splits the window's text at its line ends; every line must end with
-- CR LF and no lone CR or LF may appear inside a line.
local function trace_lines()
  local text = host.trace()
  assert(text:sub(-2) == "\r\n", "the trace ends with CR LF, got: " .. string.format("%q", text:sub(-20)))
  local lines = {}
  for line in text:gmatch("(.-)\r\n") do
    assert(not line:find("[\r\n]"), "a lone CR or LF inside the line " .. string.format("%q", line))
    lines[#lines + 1] = line
  end
  return lines, text
end

-- A line as the failure message shows it: control characters as \ddd
-- (a NUL would cut the message short).
local function visible(line)
  return (line:gsub("%c", function(c) return string.format("\\%03d", c:byte()) end))
end

-- Compares line by line and shows both sides of every difference.
local function compare(actual, wanted, what)
  local report = {}
  for i = 1, math.max(#actual, #wanted) do
    if actual[i] ~= wanted[i] then
      report[#report + 1] = string.format("  line %d: expected %s\n           got      %s", i,
        wanted[i] and '"' .. visible(wanted[i]) .. '"' or "(nothing)",
        actual[i] and '"' .. visible(actual[i]) .. '"' or "(nothing)")
    end
  end
  if #report > 0 then
    local listing = {}
    for i, line in ipairs(actual) do listing[#listing + 1] = string.format("  %3d %s", i, visible(line)) end
    error(what .. ": the trace differs from the composed lines\n" .. table.concat(report, "\n") ..
          "\nthe whole trace:\n" .. table.concat(listing, "\n"), 2)
  end
end

-- Logged in before the window exists: nothing is traced.
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
local first_login = SybLogin(user, password, server)
assert(first_login ~= 0, "SybLogin")
eq(host.trace(), "", "no text while the window is closed")

SybOpenDebugWindow()
eq(host.trace(), "", "the window opens with an empty text; command 94's own name comes before it exists")

-- Command 4 writes no argument lines: user, password and server stay out of
-- the trace, and with them out of every log file copied from it.
local login = SybLogin(user, password, server)
command("SybLogin") result(login)

local conn = SybOpen(login)
assert(conn ~= 0, "SybOpen")
command("SybOpen") login_line(login) result(conn)

-- The connection line shows the status the connection has when the command
-- starts: the client library counts it busy from the moment text enters its
-- command buffer until the rows of the current result have been read.
local status = label.available

-- Command 6 and 7 for one batch: its text as argument, then as batch text.
local function send(sql)
  eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  command("SybCmd") connection(conn, status) add(label.command_text .. sql) result(label.yes)
  status = label.busy
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  command("SybSqlExec") connection(conn, status) add(label.batch .. sql) result(code_word(1))
end

-- Command 8 once; a result with rows keeps the connection busy.
local function results(has_rows)
  local code = SybResults(conn)
  command("SybResults") connection(conn, status) result(code_word(code))
  status = (code == 1 and has_rows) and label.busy or label.available
  return code
end

-- Command 9 once; the end of the rows frees the connection.
local function next_row()
  local code = SybNextRow(conn)
  command("SybNextRow") connection(conn, status) result(code_word(code))
  if code == -2 then status = label.available end
  return code
end

local setup = "create table t (x int) insert t values (1) insert t values (2) insert t values (4)"
send(setup)
for statement = 1, 4 do eq(results(false), 1, "result of statement " .. statement .. " of the set-up") end
eq(results(false), 2, "the end of the set-up batch")

-- A select bound to a variable, walked until NO_MORE_ROWS.
host.var("x", "longint")
send("select x from t order by x")
eq(results(true), 1, "SybResults of the select")
eq(SybBind(conn, 1, "x"), 1, "SybBind")
command("SybBind") connection(conn, status) add(label.number .. "1") add("x" .. label.long_integer)
result(label.yes)
for row = 1, 3 do eq(next_row(), -1, "row " .. row) end
eq(next_row(), -2, "the end of the rows")
eq(results(false), 2, "the end of the select")

-- Three compute clauses: their rows answer with compute ids 1, 2 and 3, of
-- which only 3 has no return-code word of its own.
local with_compute = "select x from t order by x compute sum(x) compute max(x) compute min(x)"
send(with_compute)
eq(results(true), 1, "SybResults of the select with compute")
for row = 1, 3 do eq(next_row(), -1, "row " .. row .. " before the compute rows") end
for id = 1, 3 do
  eq(next_row(), id, "compute row " .. id)
  -- The row argument is only shown; the answer is the current row's type.
  eq(SybRowType(conn, 3 + id), id, "SybRowType of compute row " .. id)
  command("SybRowType") connection(conn, status) add(label.number .. (3 + id)) result(id)
end
eq(next_row(), -2, "the end of the rows with compute")
eq(results(false), 2, "the end of the select with compute")

-- A print (severity 0, below the threshold of 1: not traced) and a
-- raiserror (severity 16: traced as a server message block, written while
-- the command that reads it works, between its arguments and its result).
local messages = "print 'a quiet note' raiserror 50001 'a loud failure'"
send(messages)
eq(results(false), 1, "the print's result")
eq(SybResults(conn), 0, "the raiserror fails its statement")
command("SybResults") connection(conn, status)
server_message(conn, label.available, 50001, 1, 16, "a loud failure")
result(code_word(0))
status = label.available
host.clear_alerts()

-- A note of the host program, and an option set and read back.
SybTrace("checkpoint reached")
command("SybTrace") add(label.note .. "checkpoint reached")
SybSetOption(3, "100")
command("SybSetOption") add(label.option .. label.row_limit) add(label.value .. "100")
eq(SybGetOption(3), "100", "SybGetOption")
command("SybGetOption") add(label.option .. label.row_limit) result("100")

-- A message of the plug-in itself, without a connection: a server message
-- block with the invalid form of the connection line and state -1.
SybSetOption(3, "+5")
command("SybSetOption") add(label.option .. label.row_limit) add(label.value .. "+5")
server_message(0, label.invalid, 1064, -1, 12,
  "This option takes a number: give the digits 0 to 9 only, without a sign.")

SybClose(conn)
command("SybClose") connection(conn, label.available)

local actual, text = trace_lines()
compare(actual, expected, "the trace of a dozen commands")

-- No trace line carries the password (nor the user or the server name):
-- a log file copies the window's text byte for byte and may be passed on.
assert(not text:find(password, 1, true), "the password appears in the trace")
assert(not text:find(server, 1, true), "the server name appears in the trace")

-- Closing empties the text; commands then write nothing.
SybCloseDebugWindow()
eq(host.trace(), "", "the text after closing")
eq(SybGetOption(3), "100", "SybGetOption with the window closed")
eq(host.trace(), "", "no trace while the window is closed")

-- Opening again starts from an empty text with the switches on.
SybOpenDebugWindow()
eq(SybGetOption(3), "100", "SybGetOption after reopening")
compare(trace_lines(), {"", "SybGetOption", label.option .. label.row_limit, label.result .. "100"},
        "the trace after reopening")
SybCloseDebugWindow()
print("trace_debug_window: ok")
