-- The allocation-failure sweep shared by the alloc_sweep_*.lua scripts: a
-- scenario runs again and again with its 1st, 2nd, ... toolbox allocation
-- failing, until it runs without meeting the failure. Every run must either
-- succeed with complete data or answer its failure value with a message or
-- alert, and leave no toolbox handle behind once the scenario's own data is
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

-- Whether the run reported anything (a message through the methods or an alert).
function M.reported()
  return #M.messages > 0 or #host.alerts() > 0
end

local function fail(name, n, text)
  error(string.format("%s, allocation %d failing: %s", name, n, text), 0)
end

-- scenario = {name=, reset=function() (the scenario's data back to its start),
--   run=function() -> result, ok=function(result) -> true, or nil and why,
--   failed=function(result) -> true when `result` is the failure value}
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
        if not M.reported() then fail(scenario.name, n, "the failure value " .. tostring(answer) .. " without a message") end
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
