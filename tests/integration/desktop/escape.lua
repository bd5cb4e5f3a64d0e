-- Desktop keys and the window manager's close button on the debug window's
-- dialogs and on an alert (person.sh presses the keys, closes the windows
-- and checks where they open). arg[1]: the signal folder.
local folder = assert(arg[1], "the signal folder")
local function touch(name) assert(io.open(folder .. "/" .. name, "w")):close() end

SybOpenDebugWindow()
SybGetOption(3)
local w = assert(host.ui.window("DB-Library Trace"), "the debug window is open")

touch("about")
w:menu(13256, 1)   -- the about box: the person presses Escape

touch("severity")
w:menu(13258, 6)   -- the severity dialog: the person clicks a threshold, then the close button
assert(not host.ui.window("Severity Threshold"), "the severity dialog is closed")

touch("alert")
host.clear_alerts()
SybClose(123456)   -- a handle that is no connection: the error alert; the person closes it with its close button
assert(#host.alerts() >= 1, "the alert was shown")

w:close()
print("escape: ok")
