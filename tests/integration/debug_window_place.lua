-- The debug window's place in the settings file: saved when the host stops
-- the window's process (the program ends with the window open), not when a
-- person closes the window. Runs kivohost three times on one prefs folder.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq, check = t.eq, t.check

local kivohost = arg[-1]
local prefs = os.tmpname()
os.remove(prefs)
assert(os.execute("mkdir -p '" .. prefs .. "'"))
local settings = prefs .. "/kivopack-settings.rsrc"

-- Runs `body` as a script of its own with the prefs folder; fails unless it ends well.
local function run(body)
  local script = prefs .. "/script.lua"
  local f = assert(io.open(script, "w"))
  f:write(body)
  f:close()
  local ok = os.execute("'" .. kivohost .. "' --ui headless --prefs '" .. prefs .. "' '" .. script .. "'")
  check(ok, "the inner script failed:\n" .. body)
end

local function saved_place()
  local f = io.open(settings, "rb")
  if not f then return false end
  local bytes = f:read("a")
  f:close()
  return bytes:find("Debug window", 1, true) ~= nil
end

local OPEN = [[
SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window("DB-Library Trace"), "the window is open")
]]

run(OPEN .. "w:close()\n")
check(not saved_place(), "closing with the close box saves no place")

run(OPEN)  -- the script ends with the window open: the host stops its process
check(saved_place(), "the host stopping the process saves the place")

-- The next opening uses the saved place (here the same as the template's).
run(OPEN .. [[
local left, top, width, height = w:place()
assert(width > 0 and height > 0, "a window from the saved place")
]])
check(saved_place(), "the place is saved again")

os.execute("rm -rf '" .. prefs .. "'")
print("debug_window_place: ok")
