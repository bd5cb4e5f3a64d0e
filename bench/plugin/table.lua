-- Prints the results of the benchmark rounds as one table. Input lines:
-- "path|size|side|round|result count=N cpu=S wall=S peak=KB". For every
-- path and size: each side's median CPU time, wall time and peak size, and
-- the median and spread (lowest to highest) of its per-round ratios to the
-- case's first side (the plain program); the debug window's open side is
-- also compared with its closed side, and the link's plug-in side with the
-- plain program that saves its rows in SQLite.
local cases, order = {}, {}
for line in io.lines(arg[1]) do
  local path, size, side, round, rest = line:match("^(.-)|(.-)|(.-)|(.-)|(.*)$")
  local key = path .. "|" .. size
  local case = cases[key]
  if not case then
    case = {path = path, size = size, sides = {}, names = {}}
    cases[key] = case
    order[#order + 1] = key
  end
  if not case.sides[side] then
    case.sides[side] = {}
    case.names[#case.names + 1] = side
  end
  case.sides[side][tonumber(round)] = {
    cpu = tonumber(rest:match("cpu=(%S+)")), wall = tonumber(rest:match("wall=(%S+)")),
    peak = tonumber(rest:match("peak=(%S+)")), count = tonumber(rest:match("count=(%S+)")),
  }
end

local function median(values)
  table.sort(values)
  local n = #values
  if n == 0 then return 0 / 0 end
  return n % 2 == 1 and values[(n + 1) // 2] or (values[n // 2] + values[n // 2 + 1]) / 2
end

local function field(rounds, name)
  local values = {}
  for _, r in pairs(rounds) do values[#values + 1] = r[name] end
  return median(values)
end

-- Median, lowest and highest of the per-round ratios of `name`.
local function ratios(rounds, baseRounds, name)
  local values = {}
  for round, r in pairs(rounds) do
    local base = baseRounds[round]
    if base and base[name] > 0 then values[#values + 1] = r[name] / base[name] end
  end
  if #values == 0 then return "" end
  table.sort(values)
  return string.format("%.2f (%.2f-%.2f)", median({table.unpack(values)}), values[1], values[#values])
end

local function rowsText(size)
  local n = tonumber(size)
  if n and n >= 1000000 and n % 1000000 == 0 then return (n // 1000000) .. "M" end
  if n and n >= 1000 and n % 1000 == 0 then return (n // 1000) .. "k" end
  return size
end

print("| Path | Rows | Side | CPU s | Wall s | Peak MB | CPU ratio | Wall ratio | Peak ratio | Compared with |")
print("|---|---|---|---|---|---|---|---|---|---|")
for _, key in ipairs(order) do
  local case = cases[key]
  local baseName = case.names[1]
  local base = case.sides[baseName]
  for _, name in ipairs(case.names) do
    local rounds = case.sides[name]
    local comparisons = {}
    if name ~= baseName then comparisons[#comparisons + 1] = baseName end
    if name == "trace open" and case.sides["trace closed"] then comparisons[#comparisons + 1] = "trace closed" end
    -- The link also against a plain program that pays for saving records in SQLite as the host does.
    if name == "plug-in" and case.sides["plain into SQLite"] then comparisons[#comparisons + 1] = "plain into SQLite" end
    local first = true
    if #comparisons == 0 then comparisons = {false} end
    for _, other in ipairs(comparisons) do
      local cells = {"", "", "", "", "", ""}
      if first then
        cells = {case.path, rowsText(case.size), name, string.format("%.3f", field(rounds, "cpu")),
                 string.format("%.3f", field(rounds, "wall")), string.format("%.1f", field(rounds, "peak") / 1024)}
      end
      local against = other and case.sides[other]
      print(string.format("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |", cells[1], cells[2], cells[3], cells[4],
                          cells[5], cells[6], against and ratios(rounds, against, "cpu") or "",
                          against and ratios(rounds, against, "wall") or "",
                          against and ratios(rounds, against, "peak") or "", other or ""))
      first = false
    end
  end
end
print(string.format("CPU: user + system time of the measured part (getrusage); ratios: median (lowest-highest) of the rounds."))
