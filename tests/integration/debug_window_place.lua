-- The debug window's place in the settings file: saved when the host stops
-- the window's process (the program ends with the window open), not when a
-- person closes the window; the next opening uses a place a person gave it
-- (moved and resized by hand) and falls back to the host's template when
-- that place is off the screen. Runs kivohost several times on one prefs
-- folder, with the driver named by argument 1 ("headless" by default).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check = t.check

local kivohost = arg[-1]
local driver = arg[1] or "headless"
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
  local ok = os.execute("'" .. kivohost .. "' --ui " .. driver .. " --prefs '" .. prefs .. "' '" .. script .. "'")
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
local function place() return string.format("%d %d %d %d", w:place()) end
]]

-- The place the window opens at, checked inside the inner run.
local function opens_at(expected, why)
  return OPEN .. string.format("assert(place() == %q, %q .. ': opened at ' .. place())\n", expected, why)
end

run(OPEN .. "w:close()\n")
check(not saved_place(), "closing with the close box saves no place")

run(OPEN)  -- the script ends with the window open: the host stops its process
check(saved_place(), "the host stopping the process saves the place")

-- The host's template: 40, 60, 560 by 420.
local TEMPLATE = "40 60 560 420"
run(opens_at(TEMPLATE, "the saved place of an unmoved window"))

-- Moved and resized by a person, then the host stops the process.
run(OPEN .. [[
w:move(300, 200)
w:resize(400, 250)
assert(place() == "300 200 400 250", "moved and resized: " .. place())
]])
run(opens_at("300 200 400 250", "the place a person gave it"))

-- Moved off the screen: the next opening falls back to the host's template.
run(OPEN .. "w:move(6000, 6000)\n")
check(saved_place(), "the off-screen place is saved too")
run(opens_at(TEMPLATE, "an off-screen place falls back to the template"))

os.execute("rm -rf '" .. prefs .. "'")
print("debug_window_place: ok (" .. driver .. ")")
