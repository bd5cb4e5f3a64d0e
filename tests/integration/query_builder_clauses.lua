-- Every clause the query builder (command 85) returns here is run against
-- tdslite and must select the rows its conditions mean: numbers of each
-- server type (floats and reals as decimal numbers, money as "$" literals,
-- signed whole numbers within each type's range), malformed and empty
-- numbers rejected, an incomplete condition between complete ones,
-- parentheses removed only as a matching pair, a shift-click selecting a
-- run of conditions, and rows that show what the clause holds after a
-- cancelled value or a delete. A handle that is no query document is
-- refused.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()

local EQ, LT, GT = 1, 3, 5

t.exec(admin, "create table vals (id int not null, w float null, r real null, m money null, sm smallmoney not null, " ..
              "s smallint not null, i int not null, ti tinyint not null)")
for _, row in ipairs({
  "1, 0, 0, 0, 0, -5, -100, 0",
  "2, 0.00001, 1000, 12.3456, -3.5, 32767, 5, 255",
  "3, 12.34567, -2.5, -7, 214748.3647, -32768, 2147483647, 7",
  "4, 1000, 1, 1000, 1, 0, 0, 1",
  "5, 1000000000000000, 2, 2, 2, 1, 1, 2",
  "6, -2.5, 3, 3, 3, 2, 2, 3",
}) do
  t.exec(admin, "insert vals (id, w, r, m, sm, s, i, ti) values (" .. row .. ")")
end

-- The ids of `table` that `clause` selects, as "1,3".
local selected_var = 0
local function ids(table_name, clause)
  selected_var = selected_var + 1
  local name = "ClauseIds" .. selected_var
  host.array(name, "longint")
  local sql = "select id from " .. table_name .. (clause ~= "" and (" where " .. clause) or "") .. " order by id"
  host.clear_alerts()
  local got = SybSelectIntoArrays(admin, sql, name)
  t.check(got ~= -1 and #host.alerts() == 0, "the server refused: " .. sql)
  return table.concat(host.get(name), ",")
end

local function build(table_name, drive)
  local seen = {}
  host.ui.on(13269, function(d) drive(d, seen) end)
  local document = SybQueryBuilder(admin, "querydb", table_name, 0, false)
  return document ~= 0 and SybQueryClauseText(document) or "", seen
end

local function condition(d, column, op, value)
  d:select(9, t.row_of(d, 9, column), true)
  if value then host.ui.on(13261, function(v) v:type(4, value); v:click(1) end) end
  d:select(11, op, true)
end

-- ---- values of each number type select the rows they mean ------------------------
for _, case in ipairs({
  -- column, operator, typed, the clause, the ids (nil: the value is refused)
  {"w", EQ, "0.00001", "w = 0.00001", "2"},
  {"w", EQ, "12.34567", "w = 12.34567", "3"},
  {"w", EQ, "1e3", "w = 1e3", "4"},
  {"w", EQ, "1000000000000000", "w = 1000000000000000", "5"},
  {"w", LT, "-1", "w < -1", "6"},
  {"w", EQ, "1.2.3"},
  {"r", EQ, "1e3", "r = 1e3", "2"},
  {"r", LT, "-1", "r < -1", "3"},
  {"m", EQ, "12.3456", "m = $12.3456", "2"},
  {"m", EQ, "-7", "m = $-7", "3"},
  {"m", EQ, "1e3"},
  {"sm", EQ, "214748.3647", "sm = $214748.3647", "3"},
  {"sm", LT, "0", "sm < $0", "2"},
  {"sm", EQ, "300000"},
  {"s", EQ, "-32768", "s = $-32768", "3"},
  {"s", GT, "32766", "s > $32766", "2"},
  {"s", EQ, "40000"},
  {"i", EQ, "-100", "i = $-100", "1"},
  {"i", EQ, "2147483647", "i = $2147483647", "3"},
  {"i", EQ, "2147483648"},
  {"ti", EQ, "255", "ti = $255", "2"},
  {"ti", EQ, "-1"},
  -- An empty number is malformed: no lone "$" (the null operators are for nulls).
  {"i", EQ, ""},
  {"m", EQ, ""},
  {"w", EQ, ""},
}) do
  local column, op, typed, want, rows = table.unpack(case)
  local clause = build("vals", function(d) condition(d, column, op, typed); d:click(1) end)
  local what = column .. " " .. op .. " [" .. typed .. "]"
  if want then
    t.eq(clause, want, what)
    t.eq(ids("vals", clause), rows, what .. " on tdslite")
  else
    t.eq(clause, "", what .. " is refused")
  end
end

-- ---- an incomplete condition between complete ones ------------------------------
-- id = 1, then qty whose value was cancelled, then id > 2: the clause keeps
-- both complete conditions; inside parentheses it stays balanced.
local clause, seen = build("items", function(d, s)
  condition(d, "id", EQ, "1"); d:click(13)
  d:select(9, t.row_of(d, 9, "qty"), true)
  host.ui.on(13261, function(v) v:type(4, "3"); v:click(2) end)
  d:select(11, EQ, true)
  d:select(6, 1); d:select(6, 2)
  d:click(13)
  condition(d, "id", GT, "2")
  s.rows = t.texts(d, 6)
  d:click(1)
end)
t.eq(clause, "id = $1 or id > $2", "every complete condition")
t.eq(ids("items", clause), "1,3", "the rows of both complete conditions")
t.eq(table.concat(seen.rows, "|"), "id is equal to $1 or|qty or|id is greater than $2 ", "the rows")

clause = build("items", function(d)
  condition(d, "id", EQ, "1"); d:click(13)
  d:select(9, t.row_of(d, 9, "qty"), true)
  d:select(6, 1); d:select(6, 2)
  d:click(12)
  condition(d, "flag", EQ, "1")
  d:select(6, 1); d:select(6, 2, false, "shift")
  d:click(4)
  d:click(1)
end)
t.eq(clause, "(id = $1) and flag = $1", "the parentheses of a left-out condition stay balanced")
t.eq(ids("items", clause), "1", "selects row 1")

-- ---- parentheses: a run by shift-click, removed only as a matching pair ----------
local function four(d)
  condition(d, "id", EQ, "1"); d:click(13)
  condition(d, "id", EQ, "2"); d:click(12)
  condition(d, "qty", GT, "0"); d:click(13)
  condition(d, "flag", EQ, "0")
end
clause, seen = build("items", function(d, s)
  four(d)
  d:select(6, 1); d:select(6, 2, false, "shift"); d:click(4)
  d:select(6, 3); d:select(6, 4, false, "shift"); d:click(4)
  d:select(6, 1); d:select(6, 4, false, "shift")
  s.selected = {}
  for i, row in ipairs(d:rows(6)) do if row.selected then s.selected[#s.selected + 1] = i end end
  s.title = d:text(4)
  d:click(4)
  d:click(1)
end)
t.eq(table.concat(seen.selected, ","), "1,2,3,4", "shift-click selects the run from row 1 to row 4")
t.eq(seen.title, "Add parentheses", "(a or b) and (c or d) has no pair around all four to remove")
t.eq(clause, "((id = $1 or id = $2) and (qty > $0 or flag = $0))", "a pair is added, the clause balanced")
t.eq(ids("items", clause), "1,2", "selects rows 1 and 2")

-- Click row 2, shift-click row 4: the run is selected, the parentheses button
-- is offered, and Delete removes the whole run.
clause, seen = build("items", function(d, s)
  four(d)
  d:select(6, 2); d:select(6, 4, false, "shift")
  s.paren = d:enabled(4)
  d:click(5)
  s.rows = t.texts(d, 6)
  d:click(1)
end)
t.eq(seen.paren, true, "a run of three offers parentheses")
t.eq(table.concat(seen.rows, "|"), "id is equal to $1 ", "Delete removes rows 2 to 4")
t.eq(ids("items", clause), "1", "the clause left")

-- ---- rows show what the clause holds ------------------------------------------------
-- A value refused after one was accepted: the row drops the operator with the clause.
clause, seen = build("items", function(d, s)
  condition(d, "qty", EQ, "7")
  condition(d, "qty", GT, "300")
  s.rows = t.texts(d, 6)
  d:click(1)
end)
t.eq(seen.rows[1], "qty ", "the row has no operator, as the clause has none")
t.eq(clause, "", "no clause")

-- Deleting the first of "(a or b) and c": b's row loses the ")" with the clause.
clause, seen = build("items", function(d, s)
  condition(d, "id", EQ, "1"); d:click(13)
  condition(d, "id", EQ, "2"); d:click(12)
  condition(d, "qty", GT, "0")
  d:select(6, 1); d:select(6, 2, false, "shift"); d:click(4)
  d:select(6, 1)
  d:click(5)
  s.rows = t.texts(d, 6)
  d:click(1)
end)
t.eq(table.concat(seen.rows, "|"), "id is equal to $2 and|qty is greater than $0 ", "no stale parenthesis")
t.eq(clause, "id = $2 and qty > $0", "the clause after the delete")
t.eq(ids("items", clause), "2", "selects row 2")
t.eq(t.reported(), "", "no plug-in message so far")

-- ---- a handle that is no query document ------------------------------------------------
host.ui.always(13269, function(d) d:click(1) end)
t.eq(SybQueryBuilder(admin, "querydb", "items", login, false), 0, "a login record is no query document")
t.eq(t.reported(), "1049", "refused with message 1049")
host.ui.clear()
local again = SybOpen(login)
t.check(again ~= 0, "the login record still opens a connection")
SybClose(again)

SybClose(admin)
print("query_builder_clauses: ok")
