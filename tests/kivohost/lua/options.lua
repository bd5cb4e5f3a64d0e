-- What the options and the command line give the script. The first argument
-- names the check: args, ui DRIVER, version N SIZE, db_write, db_read,
-- db_old, error.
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
  -- Records deleted keep their numbers from one run to the next.
  host.table("Gone", {{name = "N", type = "longint"}})
  for n = 1, 3 do
    host.new_record("Gone")
    host.set_field("[Gone]N", n)
    host.save_record("Gone")
  end
  host.delete_records("Gone")
elseif mode == "db_old" then
  -- A file whose table counted its records with AUTOINCREMENT: records 1
  -- and 2 were saved and 2 deleted, so the next record is 3.
  P.list(host.selection("Old"), {1}, "the old table's records")
  host.new_record("Old")
  host.set_field("[Old]N", 3)
  host.save_record("Old")
  P.list(host.selection("Old"), {1, 3}, "a new record in the old table")
elseif mode == "db_read" then
  P.eq(host.table_number("Kept"), 1, "the table is still there")
  P.eq(host.fields("Kept")[1].length, 20, "with its field lengths")
  P.eq(host.records("Kept"), 1, "and its record")
  host["goto"]("Kept", host.selection("Kept")[1])
  P.eq(host.field("[Kept]Word"), "gr\u{fc}n", "alpha value")
  P.eq(host.field("[Kept]When"), "2001-09-30", "date value")
  P.eq(host.records("Gone"), 0, "the deleted records stay deleted")
  host.new_record("Gone")
  host.set_field("[Gone]N", 4)
  host.save_record("Gone")
  P.list(host.selection("Gone"), {4}, "numbers go on where the last run left them")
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
