-- Helpers shared by the integration scripts that run against tdslite, loaded
-- with dofile from the script's own folder (ctest passes the script's full
-- path, so its source names the folder):
--   local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
-- Loading it sends no command to the plug-in. CMakeLists.txt does not run it
-- as a test (its name starts with "_").
local M = {}

M.user, M.password, M.server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")

-- Fails the calling script, at the caller's line, unless `cond` holds.
function M.check(cond, message)
  if not cond then error(message, 2) end
end

-- Fails the calling script, at the caller's line, unless actual == expected.
function M.eq(actual, expected, what)
  if actual ~= expected then
    error(what .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end

-- A login to the server named by KIVO_SERVER and one connection through it:
-- answers the connection and the login record.
function M.connect()
  local login = SybLogin(M.user, M.password, M.server)
  M.check(login ~= 0, "SybLogin failed")
  local conn = SybOpen(login)
  M.check(conn ~= 0, "SybOpen failed")
  return conn, login
end

-- Reads every result of the current batch and drops its rows.
function M.drain(conn)
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end

-- Reads what is left of the batch (the current result's rows first); every
-- result must come back clean.
function M.finish(conn, what)
  while SybNextRow(conn) == -1 do end
  local status = SybResults(conn)
  while status == 1 do
    while SybNextRow(conn) == -1 do end
    status = SybResults(conn)
  end
  M.eq(status, 2, "the end of the results of " .. what)
end

-- Sends `sql` as a batch that must succeed and reads all its results; the
-- results must end cleanly.
function M.run(conn, sql)
  M.eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  M.eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  local status = SybResults(conn)
  while status == 1 do
    while SybNextRow(conn) == -1 do end
    status = SybResults(conn)
  end
  M.eq(status, 2, "the end of the results of " .. sql)
end

-- Sends `sql` as a batch whose execution must succeed and drops its results.
function M.batch(conn, sql)
  M.check(SybCmd(conn, sql), "SybCmd: " .. sql)
  M.eq(SybSqlExec(conn), 1, "SybSqlExec of " .. sql)
  M.drain(conn)
end

return M
