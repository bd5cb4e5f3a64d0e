-- Observing the plug-in: the alerts it showed (parameters as UTF-8, oldest
-- first), clearing them, and the debug window's text while it is closed.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")

host.clear_alerts()
P.list(host.alerts(), {}, "no alerts yet")
P.eq(kivo.call(219, 13268, "1047", "caf\u{e9}", "", "x"), 1, "an alert is answered with its first button")
kivo.call(219, 13267, "a", "b", "c", "d")
local alerts = host.alerts()
P.eq(#alerts, 2, "two alerts")
P.eq(alerts[1].id, 13268, "the oldest first")
P.list(alerts[1].params, {"1047", "caf\u{e9}", "", "x"}, "parameters in UTF-8")
P.eq(alerts[2].id, 13267, "the second alert")
host.clear_alerts()
P.list(host.alerts(), {}, "alerts cleared")
P.eq(host.trace(), "", "no debug window: no trace text")

-- The process's resource use grows with work and reports a peak size.
local before = host.rusage()
local sum = 0
for i = 1, 2000000 do sum = sum + i % 7 end
local after = host.rusage()
assert(after.user + after.system > before.user + before.system, "CPU time grows with work")
assert(after.maxrss >= before.maxrss and before.maxrss > 0, "the peak size is in kilobytes and never shrinks")
print("observe ok")
