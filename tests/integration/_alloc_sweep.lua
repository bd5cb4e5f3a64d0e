-- The allocation-failure sweep shared by the alloc_sweep_*.lua scripts: a
-- scenario runs again and again with its 1st, 2nd, ... toolbox allocation
-- failing, until it runs without meeting the failure. Every run must either
-- succeed with complete data or answer its failure value with the message
-- or alert that says why, and leave no toolbox handle behind once the scenario's own data is
-- reset (toolbox blocks stay reachable, so the leak check at exit cannot
-- see them). Loaded with dofile; it sends no command on its own.
local M = {}

M.messages = {}  -- plug-in messages, server messages and client errors of the current run

function M.capture()
  host.method("SweepOnMessage", function(number) M.messages[#M.messages + 1] = number return 0 end)
  host.method("SweepOnError", function(number) M.messages[#M.messages + 1] = number return 2 end)
  SybSetMessageMethod("SweepOnMessage")
  SybSetErrorMethod("SweepOnError")
end

-- The messages that say memory ran out (plug-in messages 1006, 1010, 1011,
-- 1014, 1024, 1037, 1042, 1045): what a run refused for lack of memory must
-- report. A scenario adds the others its refusals may give (`expected`).
M.memory_messages = {1006, 1010, 1011, 1014, 1024, 1037, 1042, 1045}

-- The numbers the run reported: through the methods, in the plug-in's
-- message and error alerts (their first parameter is the number), and as the
-- number of an alert of its own (1010, 1011, 1012...).
local function reported_numbers()
  local numbers = {}
  for _, number in ipairs(M.messages) do numbers[#numbers + 1] = number end
  for _, alert in ipairs(host.alerts()) do
    if alert.id == 13267 or alert.id == 13268 then
      numbers[#numbers + 1] = tonumber(alert.params[1])
    else
      numbers[#numbers + 1] = alert.id
    end
  end
  return numbers
end

-- Whether the run reported one of `expected` (default: the memory messages).
-- A server's informational message (5701 "Changed database context") on
-- every run says nothing about the failure, so only these numbers count.
function M.reported(expected)
  local wanted = {}
  for _, number in ipairs(expected or M.memory_messages) do wanted[number] = true end
  for _, number in ipairs(reported_numbers()) do
    if wanted[number] then return true end
  end
  return false
end

-- The memory messages and a scenario's own.
function M.expect(...)
  local all = {table.unpack(M.memory_messages)}
  for _, number in ipairs({...}) do all[#all + 1] = number end
  return all
end

local function fail(name, n, text)
  error(string.format("%s, allocation %d failing: %s", name, n, text), 0)
end

-- scenario = {name=, reset=function() (the scenario's data back to its start),
--   run=function() -> result, ok=function(result) -> true, or nil and why,
--   failed=function(result) -> true when `result` is the failure value,
--   expected= the message numbers a refusal may report (default: M.memory_messages)}
-- A Lua error from the host itself (out of memory while marshalling the
-- arguments) counts as a refusal.
function M.sweep(scenario)
  scenario.reset()
  local result = scenario.run()
  local ok, why = scenario.ok(result)
  if not ok then fail(scenario.name, 0, "the run without a failure: " .. tostring(why)) end
  scenario.reset()

  -- One run with allocation n failing, checked; whether the failure was met.
  local function attempt(n)
    scenario.reset()
    M.messages = {}
    host.clear_alerts()
    host.fail_allocation(n)
    local called, answer = pcall(scenario.run)
    local met = not host.allocation_failure_pending()
    host.fail_allocation(0)
    if not called then
      if not tostring(answer):find("out of memory") then fail(scenario.name, n, tostring(answer)) end
    else
      local good, reason = scenario.ok(answer)
      if not good then
        if not scenario.failed(answer) then
          fail(scenario.name, n, "neither complete (" .. tostring(reason) .. ") nor the failure value: " .. tostring(answer))
        end
        if not M.reported(scenario.expected) then
          fail(scenario.name, n, "the failure value " .. tostring(answer) .. " without the expected message (got " ..
               table.concat(reported_numbers(), ",") .. ")")
        end
      end
    end
    scenario.reset()
    return met
  end

  -- Each failure runs twice: what the first run keeps once (a text loaded
  -- on first use) it keeps for good; a second run that keeps more leaks.
  local n = 0
  while true do
    n = n + 1
    local met = attempt(n)
    local live = host.live_handles()
    attempt(n)
    local again = host.live_handles()
    if again ~= live then fail(scenario.name, n, string.format("%d handles live after a second run, %d after the first", again, live)) end
    if not met then break end
    if n > 20000 then fail(scenario.name, n, "the scenario does not stop allocating") end
  end
  print(string.format("%s: %d allocation failures met", scenario.name, n - 1))
end

return M
