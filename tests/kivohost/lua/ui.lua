-- host.ui through kivohost with the probe plug-in: dialogs driven by
-- handlers (clicks, keys, typing, pop-ups, masked text, the variant number),
-- unscripted dialogs cancelled, alerts, a document window in another host
-- process driven by menu choices and its close box, file-dialog answers,
-- printing, beeps, the clipboard and the screen. Runs on either driver.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local RUN_DIALOG, START_WINDOW, BEEP, FILE_DIALOG, PRINT, WINDOW_STATE = 221, 222, 223, 224, 225, 226
local shots = arg[1]  -- a folder for screenshots (window driver)

-- A dialog asked for as 400, opened from template 500 (the plug-in's variant rule).
local seen = {}
host.ui.on(400, function(d)
  seen.number = d:number()
  seen.ok_enabled = d:enabled(1)
  seen.first = d:text(5)
  seen.menu = d:menu(4)
  seen.masked = d:masked(6)
  seen.left, seen.top, seen.width, seen.height = d:bounds(1)
  seen.place = {d:place()}
  d:popup(4, 3)
  seen.popup = d:value(4)
  d:click(7)
  seen.check = d:value(7)
  d:type(5, "typed \u{e9}")
  seen.typed = d:text(5)
  d:type(6, "secret")
  seen.secret = d:text(6)
  if shots then seen.shot = d:shot(shots .. "/probe_dialog.png") end
  d:key("\r")
end)
P.eq(kivo.call(RUN_DIALOG, 400, 500), 1, "Return ends the dialog with item 1")
P.eq(seen.number, 500, "d:number() is the template opened")
P.eq(seen.ok_enabled, true, "OK enabled")
P.eq(seen.first, "first", "the template's text")
P.list(seen.menu, {"alpha", "beta", "gamma"}, "the pop-up's items")
P.eq(seen.masked, true, "item 6 is masked")
P.list({seen.left, seen.top, seen.width, seen.height}, {210, 160, 80, 20}, "item 1's rectangle")
P.list(seen.place, {100, 80, 300, 200}, "the dialog's place on the screen")
P.eq(seen.popup, 3, "the pop-up choice")
P.eq(seen.check, 1, "the plug-in toggled the check box")
P.eq(seen.typed, "typed \u{e9}", "typing replaced the text")
P.eq(seen.secret, "secret", "a masked text keeps its characters")
if shots then P.eq(seen.shot, true, "a picture of the dialog") end

-- A list in a user item: its rows as drawn, a click and a double click.
local rows
host.ui.on(400, function(d)
  d:select(9, 3)
  rows = d:rows(9)
  d:select(9, 2, true)
end)
P.eq(kivo.call(RUN_DIALOG, 400, 500), 1, "a double click in the list ends the dialog")
P.eq(#rows, 3, "three rows")
P.eq(rows[3].shown_first, "gamma", "the text drawn in the third row")
P.eq(rows[3].selected, true, "the clicked row is selected")
P.eq(rows[1].selected, false, "one row at a time")

-- Ctrl+. cancels; a handler that leaves the dialog open has it cancelled.
host.ui.on(400, function(d) d:key(".", "cmd") end)
P.eq(kivo.call(RUN_DIALOG, 400, 500), 2, "Command-period cancels")
host.ui.on(400, function(d) d:click(7) end)
P.eq(kivo.call(RUN_DIALOG, 400, 500), 2, "a handler returning with the dialog open: cancelled")

-- always: every opening until cleared; an unscripted dialog is cancelled headless.
local openings = 0
host.ui.always(500, function(d) openings = openings + 1; d:click(1) end)
P.eq(kivo.call(RUN_DIALOG, 500, 500), 1, "first opening")
P.eq(kivo.call(RUN_DIALOG, 500, 500), 1, "second opening")
P.eq(openings, 2, "the handler ran for both")
host.ui.clear()
if host.ui_driver() == "headless" then
  P.eq(kivo.call(RUN_DIALOG, 500, 500), 2, "an unscripted dialog is cancelled headless")
end

-- Alerts: scripted by number or as any alert, recorded either way.
host.clear_alerts()
local alertText
host.ui.on(501, function(d)
  alertText = d:text(3)
  if shots then d:shot(shots .. "/probe_alert.png") end
  d:click(2)
end)
P.eq(kivo.call(219, 501, "one", "two", "", "four"), 2, "the handler's button")
P.eq(alertText, "one and two, then four", "parameter texts in place")
host.ui.on("alert", function(d) d:key("\r") end)
P.eq(kivo.call(219, 502, "note", "", "", ""), 1, "Return takes the first button")
if host.ui_driver() == "headless" then
  P.eq(kivo.call(219, 501, "x", "", "", ""), 1, "an unscripted alert takes its first button")
  P.eq(#host.alerts(), 3, "every alert is recorded")
end

-- A document window run by another host process; the script yields to it.
P.eq(host.ui.window("Probe window"), nil, "no window yet")
local process = kivo.call(START_WINDOW)
P.eq(process > 0, true, "the window's process started")
host.yield(2)
local w = host.ui.window("Probe window")
P.eq(w ~= nil, true, "the window is open")
local kinds = {}
for _, win in ipairs(host.ui.windows()) do kinds[win.title] = win.kind end
P.eq(kinds["Probe window"], "document", "listed as a document window")
w:menu(602, 1)
w:menu(601, 2)  -- a separator: nothing happens
P.eq(kivo.call(WINDOW_STATE, 0), 1, "one menu choice reached the window")
host.ui.on(400, function(d) d:click(1) end)
host.ui.on(500, function(d) d:click(1) end)
w:menu(602, 2)  -- opens a dialog from the window's process
P.eq(w:text(), "menu 602 item 1\rmenu 602 item 2\rdialog 1\r", "the window's text")
P.eq(w:scrolled_to_end(), true, "the last line shows")
if shots then P.eq(w:shot(shots .. "/probe_window.png"), true, "a picture of the window") end
local l, t, wd, ht = w:place()
P.list({l, t, wd, ht}, {40, 60, 400, 240}, "the window's place")
w:close()
P.eq(kivo.call(WINDOW_STATE, 1), 0, "the close box closed the window")
host.ui.clear()

-- File dialogs, printing, beeps, clipboard, screen.
host.ui.file_answer("save", "/tmp/kivo-ui-test-log.txt")
P.eq(kivo.call(FILE_DIALOG, 1), #"/tmp/kivo-ui-test-log.txt", "the save dialog's answer")
host.ui.file_answer("open", nil)
P.eq(kivo.call(FILE_DIALOG, 0), 0, "nil cancels")
kivo.call(PRINT, "printed \u{e9}")
local printed = host.ui.printed()
P.eq(printed[#printed], "printed \u{e9}\n", "the printed text")
if host.ui_driver() == "window" and shots then
  local ps = io.open("printout-1.ps", "rb")
  P.eq(ps ~= nil and ps:read(4), "%!PS", "the window driver wrote PostScript")
  if ps then ps:close() end
end
local beeps = host.ui.beeps()
kivo.call(BEEP)
P.eq(host.ui.beeps(), beeps + 1, "one more beep")
host.ui.set_clipboard("clip \u{e9}")
P.eq(host.ui.clipboard(), "clip \u{e9}", "the clipboard")
host.ui.screen(800, 600, 22)
print("ui ok")
