-- A failed automatic load of the client library: the first command other
-- than 1, 2 and 120 reports message 1001 through the error method (only an
-- error method is set), then the plug-in ignores every command.
local calls = {}
host.method("OnError", function(number, severity, oserr, text, connection)
  calls[#calls + 1] = {number, severity, oserr, text, connection}
  return 0
end)
SybSetErrorMethod("OnError")
assert(#calls == 0, "setting the method reports nothing")
assert(kivo.call(26) == nil, "the command that triggered the failed load writes no result")
assert(#calls == 1, "message 1001 must reach the error method once, got " .. #calls .. " calls")
local c = calls[1]
assert(c[1] == 1001, "parameter 1 is the message number, got " .. tostring(c[1]))
assert(c[2] == 12, "parameter 2 is the severity, got " .. tostring(c[2]))
assert(c[5] == 0, "parameter 5 is no connection, got " .. tostring(c[5]))
assert(kivo.call(26) == nil, "later commands are ignored")
assert(#calls == 1, "later commands report nothing")
