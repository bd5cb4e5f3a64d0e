-- Commands 43 and 12: every option set and read back, and every message
-- they raise (1063, 1064, 1067, 1071), seen as alerts and by a message method.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local function alert_numbers()
  local numbers = {}
  for _, a in ipairs(host.alerts()) do numbers[#numbers + 1] = a.params[1] end
  host.clear_alerts()
  return table.concat(numbers, ",")
end

-- Without a method: alerts for every message above severity 1.
local cases = {
  -- option, value, alert shown, value read back
  {1, "set nocount on", "", "set nocount on"},
  {2, "checkpoint", "", "checkpoint"},
  {3, "25", "", "25"},
  {3, "", "", "0"},
  {3, "+5", "1064", "0"},
  {4, "2", "", "2"},
  {4, "5", "1067", "2"},
  {4, "x", "1064", "2"},
  {5, "YMD", "", "YMD"},
  {5, "dmy and more", "", "dmy"},
  {5, "abc", "", "dmy"},  -- message 1071 has severity 0: no alert
  {6, "0", "", "0"},
  {6, "one", "1064", "0"},
}
for _, c in ipairs(cases) do
  SybSetOption(c[1], c[2])
  eq(alert_numbers(), c[3], "alerts of option " .. c[1] .. " = '" .. c[2] .. "'")
  eq(SybGetOption(c[1]), c[4], "option " .. c[1] .. " after '" .. c[2] .. "'")
end
SybSetOption(9, "1")
eq(alert_numbers(), "1063", "an unknown option to command 43")
eq(SybGetOption(0), "", "an unknown option reads as the empty string")
eq(alert_numbers(), "1063", "an unknown option to command 12")

-- With a message method every message reaches it, 1071 included.
local seen = {}
host.method("OnMessage", function(number, state, severity) seen[#seen + 1] = number .. "/" .. severity end)
SybSetMessageMethod("OnMessage")
SybSetOption(5, "xyz")
SybSetOption(4, "3")
SybSetOption(3, "ten")
SybSetOption(7, "")
eq(table.concat(seen, ","), "1071/0,1067/12,1064/12,1063/12", "messages with their severities")
eq(#host.alerts(), 0, "no alert while a message method is set")
print("query_options: ok")
