-- The login dialog (command 3) through host.ui against tdslite. Run by
-- login_dialog.sh as: login_dialog.lua MODE PREFS_FOLDER
--   main      the remember boxes, recall within a run, the keyring, cancel,
--             forgetting, the server menu, an empty interfaces file, keys
--   remember  confirms with both boxes on (first of two runs)
--   recall    the second run shows what the first remembered
--   migrate   a settings file with a readable password (text 13262)
--   nodbus    no secret store: the login still works, said once
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq, check = t.eq, t.check
local mode, prefs = arg[1], arg[2]
check(mode and prefs, "usage: login_dialog.lua MODE PREFS_FOLDER")

local SERVER, USER_NAME, PASSWORD, REMEMBER_USER, REMEMBER_PASSWORD = 4, 6, 8, 10, 11
local interfaces = os.getenv("SYBASE") .. "/INI/SQL.INI"

-- Opens the login dialog with `fn` as its handler; answers the login handle.
local function login_with(fn)
  host.ui.on(13256, fn)
  return SybLoginDialog()
end

-- The dialog's state as a person sees it.
local function state(d)
  return {
    server = d:menu(SERVER)[d:value(SERVER)], ok = d:enabled(1), user = d:text(USER_NAME),
    password = d:text(PASSWORD), masked = d:masked(PASSWORD),
    remember_user = d:value(REMEMBER_USER), remember_password = d:value(REMEMBER_PASSWORD),
    password_box = d:enabled(REMEMBER_PASSWORD),
  }
end

-- A login record must reach the server.
local function connects(login, what)
  check(login ~= 0, what .. ": a login record")
  local conn = SybOpen(login)
  check(conn ~= 0, what .. ": the record connects")
  SybClose(conn)
end

local function read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("a")
  f:close()
  return s
end

local function write_file(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- What `secret-tool lookup` finds for the server and user (nil when nothing).
local function keyring(server, user)
  local p = io.popen("secret-tool lookup server '" .. server .. "' user '" .. user .. "' 2>/dev/null")
  local found = p:read("a")
  p:close()
  return found ~= "" and found or nil
end

-- The files under `folder` that hold `text`.
local function files_holding(folder, text)
  local p = io.popen("grep -rlF -e '" .. text .. "' '" .. folder .. "' 2>/dev/null")
  local found = p:read("a")
  p:close()
  return found
end

local function confirm_remembering(user, password)
  return login_with(function(d)
    d:type(USER_NAME, user)
    d:type(PASSWORD, password)
    if d:value(REMEMBER_USER) == 0 then d:click(REMEMBER_USER) end
    if d:value(REMEMBER_PASSWORD) == 0 then d:click(REMEMBER_PASSWORD) end
    d:click(1)
  end)
end

-- A password no earlier run used, so finding it proves this run stored it.
local password = t.password

if mode == "main" then
  -- First opening: no settings yet; the one server is chosen; the boxes' rules.
  local first, steps = nil, {}
  local login = login_with(function(d)
    first = state(d)
    d:click(REMEMBER_PASSWORD)                       -- item 10 off: item 11 is disabled
    steps.value_after = d:value(REMEMBER_PASSWORD)
    d:click(REMEMBER_USER)
    steps.on = state(d)
    d:click(REMEMBER_PASSWORD)
    steps.both = state(d)
    d:click(REMEMBER_USER)                           -- off again: item 11 off and disabled
    steps.off = state(d)
    d:click(REMEMBER_USER)                           -- on again: item 11 enabled but off
    steps.again = state(d)
    d:type(USER_NAME, t.user)
    d:type(PASSWORD, password)
    d:click(REMEMBER_PASSWORD)
    d:click(1)
  end)
  eq(first.server, t.server, "the first server is chosen")
  eq(first.ok, true, "OK is enabled with a server")
  eq(first.user, "", "no remembered user name")
  eq(first.remember_user, 0, "item 10 off")
  eq(first.password_box, false, "item 11 disabled while nothing is remembered")
  eq(first.masked, true, "the password is masked")
  eq(steps.value_after, 0, "item 11 cannot be turned on while item 10 is off")
  eq(steps.on.remember_user, 1, "item 10 on")
  eq(steps.on.password_box, true, "item 10 on enables item 11")
  eq(steps.on.remember_password, 0, "item 11 still off")
  eq(steps.both.remember_password, 1, "item 11 on")
  eq(steps.off.remember_password, 0, "item 10 off turns item 11 off")
  eq(steps.off.password_box, false, "and disables it")
  eq(steps.again.password_box, true, "item 10 on again enables item 11")
  eq(steps.again.remember_password, 0, "but leaves it off")
  eq(host.get("OK"), 1, "OK is 1")
  connects(login, "the confirmed login")

  -- Reopening shows the same server, user name and password, both boxes on.
  local again
  login = login_with(function(d) again = state(d); d:key("\r") end)
  eq(again.server, t.server, "the server is remembered")
  eq(again.user, t.user, "the user name is remembered")
  eq(again.password, password, "the password is remembered")
  eq(again.remember_user, 1, "item 10 on")
  eq(again.remember_password, 1, "item 11 on")
  connects(login, "Return confirms")

  -- The password is in the keyring, in no file of the prefs or build folder.
  eq(keyring(t.server, t.user), password, "secret-tool finds the password")
  eq(files_holding(prefs, password), "", "no file of the prefs folder holds the password")
  eq(files_holding(os.getenv("KIVO_BUILD"), password), "", "no file of the build folder holds it")

  -- Cancel (Ctrl+.) changes nothing and answers 0.
  local settings_before = read_file(prefs .. "/kivopack-settings.rsrc")
  check(settings_before, "the settings file exists in the prefs folder")
  login = login_with(function(d) d:type(USER_NAME, "someone else"); d:key(".", "cmd") end)
  eq(login, 0, "cancel answers no login")
  eq(host.get("OK"), 0, "OK is 0 after cancel")
  eq(read_file(prefs .. "/kivopack-settings.rsrc"), settings_before, "cancel leaves the settings file as it was")
  eq(keyring(t.server, t.user), password, "and the keyring")

  -- A remembered server that is gone: the first server; a second server listed after it.
  local original = read_file(interfaces)
  write_file(interfaces, "[ZED]\r\n" .. original)
  local listed
  login = login_with(function(d) listed = state(d); listed.menu = d:menu(SERVER); d:click(2) end)
  eq(listed.server, t.server, "the remembered server is found among several")
  eq(#listed.menu, 2, "both servers listed")
  eq(listed.menu[1], "ZED", "in file order")
  write_file(interfaces, "[ZED]\r\n")
  login = login_with(function(d) listed = state(d); d:click(2) end)
  eq(listed.server, "ZED", "a remembered server no longer listed: the first server")

  -- An empty interfaces file: OK stays disabled; Return does nothing.
  write_file(interfaces, "")
  local empty = {}
  login = login_with(function(d)
    empty.ok = d:enabled(1)
    empty.menu = #d:menu(SERVER)
    d:key("\r")
    empty.open_after_return = d:enabled(2)
    d:click(1)
    d:click(2)
  end)
  write_file(interfaces, original)
  eq(empty.menu, 0, "no server to choose")
  eq(empty.ok, false, "OK disabled")
  eq(empty.open_after_return, true, "Return with OK disabled leaves the dialog open")
  eq(login, 0, "only cancel leaves it")

  -- Confirming with item 10 off forgets the user name and the password.
  login = login_with(function(d)
    d:click(REMEMBER_USER)
    d:click(1)
  end)
  connects(login, "the last login")
  eq(keyring(t.server, t.user), nil, "the password left the keyring")
  login = login_with(function(d) again = state(d); d:click(2) end)
  eq(again.user, "", "no user name remembered")
  eq(again.password, "", "no password remembered")
  eq(again.server, t.server, "the server is remembered in every case")
  eq(again.password_box, false, "item 11 disabled")
  eq(#host.alerts(), 0, "no alert")
  print("login dialog ok")

elseif mode == "remember" then
  connects(confirm_remembering(t.user, password), "first run")
  eq(keyring(t.server, t.user), password, "stored in the keyring")

elseif mode == "recall" then
  local seen
  local login = login_with(function(d) seen = state(d); d:click(1) end)
  eq(seen.server, t.server, "the server of the first run")
  eq(seen.user, t.user, "the user name of the first run")
  eq(seen.password, password, "the password of the first run")
  eq(seen.remember_user + seen.remember_password, 2, "both boxes on")
  connects(login, "second run")
  -- Clean up: forget the password.
  login_with(function(d) d:click(REMEMBER_USER); d:click(1) end)
  eq(keyring(t.server, t.user), nil, "forgotten at the end")

elseif mode == "migrate" then
  -- The settings file (made by the caller) holds server, user and a readable password.
  local seen
  local login = login_with(function(d) seen = state(d); d:click(1) end)
  eq(seen.user, t.user, "the old file's user name")
  eq(seen.password, password, "the old file's readable password")
  eq(seen.remember_password, 1, "item 11 on")
  connects(login, "the migrated login")
  eq(keyring(t.server, t.user), password, "the password moved into the keyring")
  eq(files_holding(prefs, password), "", "and out of the settings file")
  login_with(function(d) d:click(REMEMBER_USER); d:click(1) end)

elseif mode == "nodbus" then
  local login = confirm_remembering(t.user, password)
  connects(login, "without a secret store")
  local alerts = host.alerts()
  eq(#alerts, 1, "one alert")
  eq(alerts[1].id, 13257, "the information alert")
  check(alerts[1].params[1]:find("cannot be remembered"), "it says the password cannot be remembered")
  local seen
  login = login_with(function(d)
    seen = state(d)
    d:type(PASSWORD, password)
    d:click(REMEMBER_PASSWORD)  -- asked again: still nowhere to keep it
    d:click(1)
  end)
  eq(seen.user, t.user, "the user name is still remembered")
  eq(seen.password, "", "no password")
  connects(login, "the second login")
  eq(#host.alerts(), 1, "said once in a run")
  eq(files_holding(prefs, password), "", "no file holds the password")

else
  error("unknown mode " .. mode)
end
