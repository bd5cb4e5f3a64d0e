-- The plug-in side of the array-fetch benchmark: command 62 pours all of
-- bench_rows into five host arrays. Prints the call's time, the peak memory
-- and the memory in use before the call.
local function uptime()
  local f = assert(io.open("/proc/uptime"))
  local seconds = f:read("n")
  f:close()
  return seconds
end
local function status_kb(field)
  for line in io.lines("/proc/self/status") do
    local kb = line:match("^" .. field .. ":%s+(%d+)")
    if kb then return tonumber(kb) end
  end
end

local login = SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER"))
local conn = SybOpen(login)
assert(conn ~= 0, "SybOpen")
host.array("N", "longint")
host.array("Name", "string", 21)
host.array("Price", "real")
host.array("Day", "date")
host.array("Qty", "integer")
local before = status_kb("VmRSS")
local start = uptime()
local filled = SybSelectIntoArrays(conn, "select n, name, price, day, qty from bench_rows", "N", "Name", "Price", "Day", "Qty")
local seconds = uptime() - start
local peak = status_kb("VmHWM")
assert(filled == 5, "five arrays expected, got " .. tostring(filled))
print(string.format("plugin: %d rows in %.3f s, peak %d kB (%d kB before the call)", #host.get("Qty"), seconds,
                    peak, before))
SybClose(conn)
