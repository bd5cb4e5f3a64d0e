-- Every command from 1 to 122 with bad arguments: handles 0, -1, 12345, a
-- closed connection, a freed link, a login where a connection belongs and a
-- connection where a login belongs; then the right handle with extreme
-- numbers, empty, undeclared and 255-character names and a text of 32767
-- bytes (the most a host text holds). No call may crash or hang; a call
-- whose handle fails its check answers the command's failure value.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")

host.method("SweepOnMessage", function() return 0 end)
host.method("SweepOnError", function() return 2 end)
SybSetMessageMethod("SweepOnMessage")
SybSetErrorMethod("SweepOnError")

local conn, login = t.connect()
local closed = SybOpen(login)
SybClose(closed)
local freed = SybNewLink(login, "master", "sysobjects", false, false, 0)
t.check(freed ~= 0, "a link to free")
SybFreeLink(freed)
host.var("Num", "longint")
host.array("Arr", "longint")
host.var("Txt", "text")

-- What a handle check accepts, by the command's validation.
local accepts = {
  ["connection"] = {conn = true},
  ["connection quietly"] = {conn = true},
  ["login"] = {login = true},
  ["login or connection"] = {conn = true, login = true},
  ["link"] = {},
  ["not empty"] = {conn = true, login = true},
}

local handles = {
  {"0", 0}, {"-1", -1}, {"12345", 12345}, {"closed", closed}, {"freed", freed},
  {"login", login}, {"conn", conn},
}

-- Values of every other argument, one set per round.
local rounds = {
  {L = -2147483648, I = -32768, F = true, S = "", T = "", O = "", A = "Num"},
  {L = 2147483647, I = 32767, F = false, S = "undeclared", T = string.rep("x", 32767), O = "undeclared", A = "Arr"},
  {L = -1, I = -1, F = true, S = string.rep("y", 255), T = "select", O = "[NoTable]NoField", A = "Txt"},
}

local function arguments(shapes, handle, values)
  local args = {}
  for shape in shapes:gmatch(".") do
    if shape == "t" then shape = "T" end  -- a text passed in and given back (command 86)
    if shape:match("%u") then
      if shape == "H" then args[#args + 1] = handle else args[#args + 1] = values[shape] end
    end
  end
  return args
end

-- Commands that would end what the sweep relies on when given its own handles.
local ends = {SybClose = true, SybCloseCommit = true, SybFreeLink = true}

local failures = {}
local calls = 0
for _, command in ipairs(kivo.commands()) do
  for _, h in ipairs(handles) do
    local name, handle = h[1], h[2]
    local mine = (name == "conn" or name == "login")
    if not (mine and ends[command.name]) then
      for _, values in ipairs(rounds) do
        local args = arguments(command.args, handle, values)
        local called, result = pcall(kivo.call, command.selector, table.unpack(args))
        calls = calls + 1
        local checked = command.validation ~= "none" and command.args:sub(1, 1) == "H"
        local refused = checked and not (accepts[command.validation] or {})[name]
        if called and refused and command.failure ~= nil and command.result ~= "none" then
          local want = command.failure
          if command.result == "string" or command.result == "text" then want = "" end
          if result ~= want then
            failures[#failures + 1] = string.format("%s (%d) with handle %s answered %s, not %s",
              command.name, command.selector, name, tostring(result), tostring(want))
          end
        end
        if not called then failures[#failures + 1] = command.name .. ": " .. tostring(result) end
        -- The connection must stay usable for the next command.
        if SybDead(conn) == 1 then error(command.name .. " with handle " .. name .. " killed the connection") end
        if SybConnectionStatus(conn) ~= 0 then SybCancel(conn) end
      end
    end
  end
end
t.eq(table.concat(failures, "\n"), "", "calls that did not answer their failure value")
print(string.format("bad arguments: %d calls, no crash", calls))
