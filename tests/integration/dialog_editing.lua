-- The editing keys in a real dialog's texts, through host.ui as a person
-- presses them: in the login dialog, Command-A and -C copy the user name,
-- Command-V pastes it (one line of the clipboard) into the password, and
-- the masked password never reaches the clipboard: copy and cut only beep.
-- Needs a server's interfaces file: run under tools/with-tdslite.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local USER, PASSWORD = 6, 8
local seen = {}
host.ui.on(13256, function(d)
  d:type(USER, "alice")
  d:key("a", "cmd")
  d:key("c", "cmd")
  seen.copied = host.ui.clipboard()
  host.ui.set_clipboard("carol\rsecond line")
  d:type(USER, "")
  d:key("v", "cmd")
  seen.pasted_user = d:text(USER)
  d:key("a", "cmd")
  d:key("x", "cmd")
  seen.cut, seen.user_after_cut = host.ui.clipboard(), d:text(USER)
  d:type(PASSWORD, "")
  d:key("v", "cmd")
  seen.pasted_password = d:text(PASSWORD)
  local beeps = host.ui.beeps()
  d:key("a", "cmd")
  d:key("c", "cmd")
  d:key("x", "cmd")
  seen.beeps = host.ui.beeps() - beeps
  seen.clipboard_after, seen.password_after = host.ui.clipboard(), d:text(PASSWORD)
  d:click(2)
end)
eq(SybLoginDialog(), 0, "the login dialog was cancelled")
eq(seen.copied, "alice", "select all and copy")
eq(seen.pasted_user, "carol", "a paste takes the clipboard's first line")
eq(seen.cut, "carol", "cut puts the text on the clipboard")
eq(seen.user_after_cut, "", "and takes it out of the item")
eq(seen.pasted_password, "carol", "pasting into the masked password")
eq(seen.beeps, 2, "copying and cutting the password beep")
eq(seen.clipboard_after, "carol", "the password never reaches the clipboard")
eq(seen.password_after, "carol", "and stays in its item")
print("dialog_editing: ok")
