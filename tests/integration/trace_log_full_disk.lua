-- The debug window's log on a full disk (run under shims/with-full-disk with
-- KIVO_FULL_DISK="kivo-full-log.txt:2000,kivo-no-room.txt:0"): the write that
-- does not fit stops logging, one alert names the file and the system's
-- error, and the file menu offers to start the log again; a log started with
-- no room at all says so at once.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq, check = t.eq, t.check

local FILE = 13257
local START_LOG, STOP_LOG = 1, 2
local INFORMATION = 13257
local ROOM = 2000

local conn = t.connect()
SybOpenDebugWindow()
SybGetOption(3)
local w = host.ui.window("DB-Library Trace")
check(w, "the debug window is open")

local function states()
  local items = w:menu_items(FILE)
  return (items[START_LOG].enabled and "on" or "off") .. " " .. (items[STOP_LOG].enabled and "on" or "off")
end

-- The information alerts shown since the last clear.
local function information()
  local shown = {}
  for _, alert in ipairs(host.alerts()) do
    if alert.id == INFORMATION then shown[#shown + 1] = alert.params[1] end
  end
  return shown
end

local function read(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("a")
  f:close()
  return bytes
end

local folder = os.getenv("TMPDIR") or "/tmp"
local stamp = os.time() .. "-" .. math.random(1 << 30)

-- ---- the disk fills up while logging -------------------------------------------
local log = folder .. "/" .. stamp .. "-kivo-full-log.txt"
host.clear_alerts()
host.ui.file_answer("save", log)
w:menu(FILE, START_LOG)
eq(states(), "off on", "logging")
local start = host.trace()
for _ = 1, 200 do SybGetOption(3) end
local shown = information()
eq(#shown, 1, "one alert for the write that did not fit, not one per line")
check(shown[1]:find(log, 1, true), "the alert names the file: " .. shown[1])
check(shown[1]:find("the disk is full", 1, true), "the alert says what the system's error means: " .. shown[1])
eq(states(), "on off", "the menu shows that logging stopped")
local logged = read(log)
eq(#logged, ROOM, "the log holds what fitted")
eq(logged, host.trace():sub(1, ROOM), "and it is the trace's text, in order")
check(#host.trace() > #start + ROOM, "the trace went on past the full disk")
os.remove(log)

-- ---- logging started with no room at all -----------------------------------------
local empty = folder .. "/" .. stamp .. "-kivo-no-room.txt"
host.clear_alerts()
host.ui.file_answer("save", empty)
w:menu(FILE, START_LOG)
shown = information()
eq(#shown, 1, "the first write already fails: one alert")
check(shown[1]:find(empty, 1, true), "naming the file: " .. shown[1])
eq(states(), "on off", "not logging")
os.remove(empty)

SybCloseDebugWindow()
SybClose(conn)
print("trace log on a full disk ok")
