-- A burst of commands with the debug window open: the window's title is
-- written to the window manager only when it changes (person.sh counts the
-- writes), and once the burst ends the screen shows the newest line (what
-- person.sh sees then is what the window draws when asked afresh). The
-- burst stays below the window's 30000 characters.
-- arg[1]: the folder where person.sh and this script leave their signals.
local folder = assert(arg[1], "the signal folder")
local function exists(name) local f = io.open(folder .. "/" .. name) if f then f:close() end return f ~= nil end
local function touch(name) assert(io.open(folder .. "/" .. name, "w")):close() end

SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window("DB-Library Trace"), "the debug window is open")
touch("window-open")
local deadline = os.time() + 60
while not exists("watching") do
  assert(os.time() < deadline, "person.sh did not start watching the title")
  host.yield(2)
end
for n = 1, 300 do
  SybGetOption(n % 7 == 0 and 4 or 3)
  if n % 20 == 0 then host.yield(1) end
end
SybGetOption(6)  -- the newest lines differ from every older one
host.yield(2)
touch("burst-done")
deadline = os.time() + 60
while not exists("counted") do  -- no command now: the trace stays as the burst left it
  assert(os.time() < deadline, "person.sh did not count the title writes")
  host.yield(2)
end
w:shot(folder .. "/after-burst-redrawn.png")
w:close()
print("titles: ok")
