-- The debug window as a person uses it, through host.ui: the window opened by
-- command 94 in a process of its own, its menus' states and check marks,
-- the 30000-character limit seen in the window's text, a log started while
-- the window holds text, the severity dialog (cancel restores the
-- threshold), command 94 on an open window, closing and reopening, resizing
-- and zooming by hand, and its place saved in the settings file only when
-- the host stops its process.
-- Runs on either driver; with a folder as argument 1 it saves screenshots.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq, check = t.eq, t.check
local shots = arg[1]

local TITLE = "DB-Library Trace"
local FILE, OPTIONS = 13257, 13258
local START_LOG, STOP_LOG, CLEAR, PRINT, CLOSE = 1, 2, 3, 6, 8
local ARGUMENTS, STATUS_NUMBER, SEVERITY, ALL_OFF, ALL_ON = 1, 5, 6, 7, 8
local LIMIT = 30000

local conn = t.connect()

-- The window's process makes the window when the next command yields to it.
local function open_window()
  SybOpenDebugWindow()
  SybGetOption(3)
  local w = host.ui.window(TITLE)
  check(w, "the debug window is open")
  return w
end

-- The states of a menu's items as {enabled, checked} pairs, for comparison.
local function states(w, menu, items)
  local all = w:menu_items(menu)
  local out = {}
  for _, i in ipairs(items) do
    out[#out + 1] = (all[i].enabled and "on" or "off") .. (all[i].checked and "+check" or "")
  end
  return table.concat(out, " ")
end

-- The window shows what host.trace() returns, and its newest line.
local function same_text(w, what)
  eq(w:text(), host.trace(), what .. ": the window shows the trace text")
  check(w:scrolled_to_end(), what .. ": the newest line is visible")
end

local w = open_window()
eq(#host.ui.windows(), 1, "one window")
if shots then w:shot(shots .. "/debug_window.png") end

-- Start: logging possible, printing not (the menus were set while the text
-- was empty), the four main switches on, status number off, all off
-- possible, all on not.
eq(states(w, FILE, {START_LOG, STOP_LOG, PRINT}), "on off off", "file menu at the start")
eq(states(w, OPTIONS, {1, 2, 3, 4, STATUS_NUMBER, ALL_OFF, ALL_ON}),
   "on+check on+check on+check on+check on on off", "options menu at the start")

-- Toggling, all off and all on (the host is recent: all on includes the status number).
w:menu(OPTIONS, ARGUMENTS)
eq(states(w, OPTIONS, {1, ALL_OFF, ALL_ON}), "on on on", "arguments unchecked: all off and all on possible")
w:menu(OPTIONS, ALL_OFF)
eq(states(w, OPTIONS, {1, 2, 3, 4, 5, ALL_OFF, ALL_ON}), "on on on on on off on", "all off")
local length = #host.trace()
SybGetOption(3)
eq(host.trace():sub(length + 1), "\r\nSybGetOption\r\n", "all off: only the command's name")
w:menu(OPTIONS, ALL_ON)
eq(states(w, OPTIONS, {1, 2, 3, 4, 5, ALL_OFF, ALL_ON}),
   "on+check on+check on+check on+check on+check on off", "all on")
SybGetOption(3)
check(host.trace():find("SybGetOption\r\nStatus number: ", 1, true), "the status number follows the command's name")
w:menu(OPTIONS, STATUS_NUMBER)
same_text(w, "after the menus")

-- ---- the 30000-character limit -------------------------------------------------
-- A note's block: a blank line, "SybTrace", then "Note: " and the note (the
-- note is one append; the line ends do not make room).
local HEAD = "\r\nSybTrace\r\nNote: "

-- Exactly up to the limit deletes nothing.
w:menu(FILE, CLEAR)
eq(host.trace(), "", "clear empties the text")
eq(states(w, FILE, {PRINT}), "off", "nothing to print in an empty window")
local full = string.rep("a", LIMIT - #HEAD)
SybTrace(full)
eq(host.trace(), HEAD .. full .. "\r\n", "a note that fills the window exactly: nothing deleted")
same_text(w, "at the limit")

-- Character 10 is a carriage return (after "SybTrace"): a 20-character note
-- arriving 10 below the limit takes exactly the 11 characters up to it.
w:menu(FILE, CLEAR)
local first = string.rep("b", LIMIT - 10 - 2 - 2 * #HEAD)
SybTrace(first)
eq(#host.trace() + #HEAD, LIMIT - 10, "10 below the limit before the second note")
local second = string.rep("c", 20)
SybTrace(second)
local kept = (HEAD .. first .. "\r\n"):sub(12) .. HEAD .. second .. "\r\n"
eq(host.trace(), kept, "exactly 11 characters deleted")
same_text(w, "after trimming")

-- One note longer than the whole window replaces everything.
local long = string.rep("d", LIMIT + 1)
SybTrace(long)
eq(host.trace(), long .. "\r\n", "a note longer than the limit stands alone")
same_text(w, "after a long note")

-- More lines than the window shows: the newest stays in view.
w:menu(FILE, CLEAR)
for _ = 1, 40 do SybGetOption(3) end
same_text(w, "after many commands")
if shots then w:shot(shots .. "/debug_window_scrolled.png") end

-- ---- resizing and zooming by hand -------------------------------------------------
-- The program takes a person's new size (at least 50 by 50) and zoom, lays
-- the window out again and keeps the newest line in view.
local function place(win) return string.format("%d %d %d %d", win:place()) end
local left, top, width, height = w:place()
local function at(wide, high) return string.format("%d %d %d %d", left, top, wide, high) end
w:resize(320, 240)
eq(place(w), at(320, 240), "resized by hand")
same_text(w, "after resizing")
if shots then w:shot(shots .. "/debug_window_resized.png") end
w:resize(20, 10)
eq(place(w), at(50, 50), "no smaller than 50 by 50")
w:resize(320, 240)
w:zoom()
local _, _, zoomed_width, zoomed_height = w:place()
check(zoomed_width > 320 and zoomed_height > 240, "zoomed: larger than before (" .. place(w) .. ")")
same_text(w, "zoomed")
if shots then w:shot(shots .. "/debug_window_zoomed.png") end
w:zoom()
eq(place(w), at(320, 240), "zoomed back to where it was")
same_text(w, "zoomed back")
w:resize(width, height)
eq(place(w), at(width, height), "back to the first size")

-- ---- the log file --------------------------------------------------------------
local folder = os.getenv("TMPDIR") or "/tmp"
local log = folder .. "/kivo-debug-log-" .. os.time() .. "-" .. math.random(1 << 30) .. ".txt"
w:menu(FILE, CLEAR)
SybGetOption(3)
local before = host.trace()
host.ui.file_answer("save", log)
w:menu(FILE, START_LOG)
eq(states(w, FILE, {START_LOG, STOP_LOG}), "off on", "logging: start disabled, stop enabled")
SybGetOption(3)
local during = host.trace()
w:menu(FILE, STOP_LOG)
SybGetOption(3)
local f = assert(io.open(log, "rb"))
local logged = f:read("a")
f:close()
os.remove(log)
eq(logged, during, "the log holds the text present when it started and every later line")
check(#before > 0 and logged:sub(1, #before) == before, "the text so far comes first")
check(not logged:gsub("\r\n", ""):find("[\r\n]"), "every line of the log ends with CR LF")

-- A file of another kind of that name is replaced only when the user agrees.
local other = folder .. "/kivo-debug-other-" .. os.time() .. "-" .. math.random(1 << 30) .. ".dat"
f = assert(io.open(other, "wb"))
f:write("\0\1\2 not a text")
f:close()
local asked = 0
host.ui.on(13258, function(d) asked = asked + 1 d:click(2) end)
host.ui.file_answer("save", other)
w:menu(FILE, START_LOG)
eq(asked, 1, "the question was asked")
eq(states(w, FILE, {START_LOG, STOP_LOG}), "on off", "declined: not logging")
host.ui.on(13258, function(d) asked = asked + 1 d:click(1) end)
host.ui.file_answer("save", other)
w:menu(FILE, START_LOG)
eq(states(w, FILE, {START_LOG, STOP_LOG}), "off on", "agreed: logging")
w:menu(FILE, STOP_LOG)
os.remove(other)

-- ---- the severity dialog -------------------------------------------------------
-- Threshold 1 at the start (item 5); cancel restores it after a change.
local seen = {}
host.ui.on(13270, function(d)
  seen.start = d:value(5)
  d:click(4 + 17)
  seen.changed = d:value(4 + 17)
  seen.old_off = d:value(5)
  if shots then d:shot(shots .. "/debug_severity.png") end
  d:click(2)
end)
w:menu(OPTIONS, SEVERITY)
eq(seen.start, 1, "threshold 1's button is on")
eq(seen.changed, 1, "the clicked button is on")
eq(seen.old_off, 0, "the previous button is off")
host.clear_alerts()
-- The server's error also shows the message alert: answered here (on the
-- window driver an unanswered alert waits for a person).
host.ui.always("alert", function(d) d:click(1) end)
local function raise_traced()
  w:menu(FILE, CLEAR)
  eq(SybCmd(conn, "raiserror 50001 'loud'"), 1, "SybCmd")
  SybSqlExec(conn)
  t.drain(conn)
  host.clear_alerts()
  return host.trace():find("Server message", 1, true) ~= nil
end
check(raise_traced(), "cancelled: severity 16 is still traced at threshold 1")
host.ui.on(13270, function(d) d:click(4 + 17) d:click(1) end)
w:menu(OPTIONS, SEVERITY)
check(not raise_traced(), "OK kept threshold 17: severity 16 is not traced")
host.ui.clear()

-- ---- the about box, printing ------------------------------------------------------
local about
host.ui.on(13272, function(d)
  about = d:text(2)
  if shots then d:shot(shots .. "/debug_about.png") end
  d:click(1)
end)
w:menu(13256, 1)
check(about and about:find("version 1%.0$"), "the about box names the version: " .. tostring(about))
SybGetOption(3)
local printed_before = #host.ui.printed()
w:menu(FILE, PRINT)
local printed = host.ui.printed()
eq(#printed, printed_before + 1, "one document printed")
check(printed[#printed]:find("SybGetOption", 1, true), "the printed text holds the trace")

-- ---- command 94 while open, closing and reopening -----------------------------
SybGetOption(3)
local text = host.trace()
SybOpenDebugWindow()
eq(#host.ui.windows(), 1, "still one window")
eq(host.trace():sub(1, #text), text, "command 94 keeps the text")
w:menu(OPTIONS, ARGUMENTS)
w:close()
eq(#host.ui.windows(), 0, "the close box closes the window")
eq(host.trace(), "", "no text once closed")
w = open_window()
eq(states(w, OPTIONS, {1, 2, 3, 4, STATUS_NUMBER}), "on+check on+check on+check on+check on",
   "reopened: the four main switches on, status number off")
check(host.trace():sub(1, 14) == "\r\nSybGetOption", "reopened with an empty text: only the last command")
host.ui.on(13270, function(d) seen.reopened = d:value(4 + 17) d:click(1) end)
w:menu(OPTIONS, SEVERITY)
eq(seen.reopened, 1, "the threshold outlived the window")
w:menu(FILE, CLOSE)
eq(#host.ui.windows(), 0, "file menu item 8 closes the window")

SybClose(conn)
print("debug_window_ui: ok")
