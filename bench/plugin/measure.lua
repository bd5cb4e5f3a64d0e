-- What every plug-in side of the benchmarks shares: the connection to the
-- benchmark server and the measurement of one piece of work (client CPU
-- time from getrusage, wall time, peak size), printed as one result line
-- in the form the plain peer prints too.
local M = {}

function M.connect()
  local login = SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER"))
  local conn = SybOpen(login)
  assert(conn ~= 0, "SybOpen")
  return conn, login
end

-- Runs work() and prints its cost; count(), called after the measurement,
-- answers the number of rows or trips it did (work's own answer without it).
function M.measure(work, count)
  local before = host.rusage()
  local done = work()
  local after = host.rusage()
  if count then done = count() end
  local cpu = (after.user + after.system) - (before.user + before.system)
  print(string.format("result count=%d cpu=%.4f wall=%.4f peak=%d", done, cpu, after.clock - before.clock,
                      after.maxrss))
end

return M
