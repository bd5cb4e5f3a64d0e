-- What the options and the command line give the script. The first argument
-- names the check: args, ui DRIVER, version N SIZE, db_write, db_read, error.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local mode = arg[1]

if mode == "args" then
  P.eq(arg[0]:match("options%.lua$"), "options.lua", "arg[0] is the script")
  P.list({arg[1], arg[2], arg[3]}, {"args", "two words", "\u{e9}"}, "arg[1..n]")
  P.list({...}, {"args", "two words", "\u{e9}"}, "the chunk's ... are the arguments")
elseif mode == "ui" then
  P.eq(host.ui_driver(), arg[2], "UI driver")
elseif mode == "version" then
  P.eq(P.initInfo(0), tonumber(arg[2]), "HostGetVersion at initialisation")
  P.eq(P.initInfo(1), tonumber(arg[3]), "HostGetInfo 'real' at initialisation")
elseif mode == "db_write" then
  host.table("Kept", {{name = "Word", type = "alpha", length = 20}, {name = "When", type = "date"}})
  host.new_record("Kept")
  host.set_field("[Kept]Word", "gr\u{fc}n")
  host.set_field("[Kept]When", "2001-09-30")
  host.save_record("Kept")
elseif mode == "db_read" then
  P.eq(host.table_number("Kept"), 1, "the table is still there")
  P.eq(host.fields("Kept")[1].length, 20, "with its field lengths")
  P.eq(host.records("Kept"), 1, "and its record")
  host["goto"]("Kept", host.selection("Kept")[1])
  P.eq(host.field("[Kept]Word"), "gr\u{fc}n", "alpha value")
  P.eq(host.field("[Kept]When"), "2001-09-30", "date value")
elseif mode == "prefs" then
  -- HostGetFolderRef names the --prefs folder, made when missing.
  os.execute("rm -rf '" .. arg[2] .. "'")
  P.clear(P.BLOCK)
  P.eq(P.call(P.svc.GetFolderRef), 0, "HostGetFolderRef error word")
  P.eq(P.i16(P.BLOCK, P.hb.Result) > 0, true, "a folder reference")
  P.eq(os.rename(arg[2], arg[2]), true, "the folder was made")
elseif mode == "error" then
  local function deeper() error("deliberate failure") end
  deeper()
else
  error("unknown check " .. tostring(mode))
end
print("options ok: " .. mode)
