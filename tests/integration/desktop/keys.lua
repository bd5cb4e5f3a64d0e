-- The login dialog in a person's hands (person.sh): the program's copied
-- text reaches the desktop's clipboard with line feeds, text pasted from the
-- desktop arrives with carriage returns, Escape cancels, and the dialog is
-- filled from the keyboard alone (the text cursor starts in the user name,
-- Tab goes on to the password and to the remember box, Space ticks it).
-- arg[1]: the signal folder.
local folder = assert(arg[1], "the signal folder")
local function touch(name) assert(io.open(folder .. "/" .. name, "w")):close() end

host.ui.set_clipboard("one\rtwo")
touch("copied")
local login = SybLoginDialog()   -- the person pastes, then presses Escape
assert(login == 0, "Escape cancels the login dialog")
assert(host.ui.clipboard() == "alpha\rbeta", "the desktop's lines arrive with carriage returns, got "
  .. string.format("%q", host.ui.clipboard()))

touch("typing")
login = SybLoginDialog()         -- user name, Tab, password, Tab, Space, Return
assert(login ~= 0, "the login dialog filled from the keyboard logs in")
local conn = SybOpen(login)
assert(conn ~= 0, "the typed user name and password are the ones the server takes")
SybClose(conn)

local seen = {}
host.ui.on(13256, function(d) seen.remember, seen.user = d:value(10), d:text(6); d:click(2) end)
SybLoginDialog()
assert(seen.remember == 1, "Space ticked the remember box that Tab reached")
assert(seen.user == os.getenv("KIVO_USER"), "the user name is remembered, got " .. tostring(seen.user))
print("keys: ok")
