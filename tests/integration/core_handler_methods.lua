-- Commands 1 and 2 and the routes of the plug-in's own messages: with no
-- method an unknown method name is an alert (message 1066); with only an
-- error method the message reaches that method with its five parameters.
SybSetMessageMethod("NoSuchMethod")
local alerts = host.alerts()
assert(#alerts == 1, "one alert expected, got " .. #alerts)
assert(alerts[1].id == 13268, "the message alert is 13268, got " .. tostring(alerts[1].id))
assert(alerts[1].params[1] == "1066", "message 1066 expected, got " .. tostring(alerts[1].params[1]))
host.clear_alerts()

local calls = {}
host.method("OnError", function(number, severity, oserr, text, connection)
  calls[#calls + 1] = {number, severity, oserr, text, connection}
  return 0
end)
SybSetErrorMethod("OnError")
SybSetMessageMethod("AlsoUnknown")
assert(#calls == 1, "the error method must receive message 1066 once, got " .. #calls .. " calls")
local c = calls[1]
assert(c[1] == 1066, "parameter 1 is the message number, got " .. tostring(c[1]))
assert(c[2] == 12, "parameter 2 is the severity, got " .. tostring(c[2]))
assert(type(c[4]) == "string" and #c[4] > 0, "parameter 4 is the message text")
assert(c[5] == 0, "parameter 5 is no connection, got " .. tostring(c[5]))
assert(#host.alerts() == 0, "with an error method no alert is shown")
