-- The debug window's File > Print...: the print dialog waits for the person
-- (person.sh chooses a PostScript file and types its name); the PostScript
-- is written there and nowhere else. arg[1] is the folder the program runs in.
local folder = assert(arg[1], "the working folder")

SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window("DB-Library Trace"), "the debug window is open")
w:menu(13257, 6)  -- returns once the person has answered the print dialog
w:close()

local file = assert(io.open(folder .. "/trace.ps", "rb"), "the PostScript is written where the person asked")
assert(file:read(4) == "%!PS", "a PostScript file")
file:close()
print("print: ok")
