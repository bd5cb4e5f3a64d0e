-- The debug window's File > Start Log...: the save dialog waits for the
-- person (person.sh types a name and presses Return); the log is then
-- written where the person asked. arg[1] is the folder the program runs in.
local folder = assert(arg[1], "the working folder")
local TITLE = "DB-Library Trace"

SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window(TITLE), "the debug window is open")
w:menu(13257, 1)  -- returns once the person has answered the save dialog
SybGetOption(3)
SybGetOption(4)
w:close()

local file = assert(io.open(folder .. "/typed.txt", "rb"), "the log is written where the person asked")
local log = file:read("a")
file:close()
assert(log:find("SybGetOption", 1, true), "the log holds the trace lines written after it started")
assert(log:find("\r\n", 1, true), "each line of the log ends in a carriage return and a line feed")
print("save_log: ok")
