-- The debug window under a real window manager (openbox, driven by wmctrl as
-- a person's mouse would drive it): resizing the frame and maximizing and
-- restoring it reach the window's own loop, which lays the window out again
-- and keeps the newest line in view. Window driver only (window_manager.sh).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local check = t.check
local shots = arg[1]
local TITLE = "DB-Library Trace"

SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window(TITLE), "the debug window is open")
local function size() local _, _, width, height = w:place() return width, height end

-- Lets the window manager, the X server and the window's process work until
-- `done()` holds (at most about ten seconds by the clock: a loaded machine's
-- window manager can take a while).
local function wait_for(done, what)
  local deadline = os.time() + 10
  repeat
    SybGetOption(3)
    host.yield(2)
    if done() then return end
  until os.time() > deadline
  check(false, what .. " (the window is at " .. string.format("%d %d %d %d", w:place()) .. ")")
end

-- Asks the window manager (once it manages the window) to act on it.
local function wm(action)
  local deadline = os.time() + 10
  repeat
    if os.execute("wmctrl -r '" .. TITLE .. "' " .. action .. " 2>/dev/null") then return end
    SybGetOption(3)
    host.yield(2)
  until os.time() > deadline
  check(false, "wmctrl " .. action)
end

local first_width, first_height = size()

-- The frame dragged to 300 by 250: the content is that less the window's menu bar.
wm("-e 0,200,150,300,250")
wait_for(function() local width, height = size() return width == 300 and height < 250 and height > 200 end,
         "resized by the window manager")
local resized_height = select(2, size())
check(w:scrolled_to_end(), "resized: the newest line is visible")
if shots then w:shot(shots .. "/window_manager_resized.png") end

wm("-b add,maximized_vert,maximized_horz")
wait_for(function() local width, height = size() return width > first_width and height > first_height end,
         "maximized by the window manager")
check(w:scrolled_to_end(), "maximized: the newest line is visible")

wm("-b remove,maximized_vert,maximized_horz")
wait_for(function() local width, height = size() return width == 300 and height == resized_height end,
         "restored by the window manager")

w:close()
print("window_manager: ok")
