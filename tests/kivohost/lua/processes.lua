-- Host processes: HostStartProcess runs a plug-in procedure in a process of
-- its own; one baton passes between processes only inside host services
-- (HostYield) or host.yield, so each switch runs the other process exactly
-- up to its next HostYield. A process still running at the end is asked to
-- stop through HostCheckStop (the probe reports it at shutdown).
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hb, svc, B = P.hb, P.svc, P.BLOCK

local function start(name, procedureRef)
  P.block()
  P.put(B, hb.Pointer, 4, procedureRef)
  P.put(B, hb.Result2, 4, 1)
  P.put(B, hb.Indexed, 4, -16000)
  P.putPString(B, hb.Alpha, name)
  local err = P.call(svc.StartProcess)
  return err, P.i32(B, hb.Result)
end

P.processConfig(3)
local err, number = start("Debug window", P.procedureRef())
P.eq(err, 0, "HostStartProcess error word")
P.eq(number, 2, "process number at 272")
local live = host.processes()
P.eq(#live, 2, "two processes")
P.eq(live[2].name, "Debug window", "the process name from 310")
P.eq(P.processState(0), 0, "the new process waits for the baton")

for i = 1, 3 do
  host.yield()
  P.eq(P.processState(0), 1, "started once")
  P.eq(P.processState(1), i, "one pass per switch (" .. i .. ")")
end
P.eq(P.processState(3), 0, "not ended yet")
P.block()
P.eq(P.call(svc.Yield), 0, "HostYield from the script's process")
P.eq(P.processState(3), 1, "the process ended after its last pass")
P.eq(P.processState(2), 0, "it was not asked to stop")
P.eq(#host.processes(), 1, "only the script's process is left")
host.yield()  -- nobody else to run: returns at once

err, number = start("Nothing", 0)
P.eq(number, 0, "no procedure: process number 0")
if err == 0 then error("HostStartProcess without a procedure must fail") end

-- A process runs project methods on its own Lua thread; they may call commands.
local calls = 0
local fromProcess = host.method("FromProcess", function()
  calls = calls + 1
  return calls * 100 + #SybGetOption(1) + #host.processes()
end)
kivo.call(220, fromProcess)
P.processConfig(2)
err, number = start("Methods", P.procedureRef())
host.yield()
P.eq(calls, 1, "the method ran in the process")
P.eq(P.processState(4), 100 + 3 + 2, "its result reached the process")
host.yield()
P.eq(P.processState(4), 200 + 3 + 2, "and again on the next pass")
host.yield()
P.eq(#host.processes(), 1, "the process ended")
kivo.call(220, 0)

-- This one loops until the host asks it to stop (at the end of the script).
P.processConfig(-1)
err, number = start("Forever", P.procedureRef())
P.eq(number, 4, "the next process number")
host.yield(2)
P.eq(P.processState(1), 7, "two more passes")
print("processes ok")
