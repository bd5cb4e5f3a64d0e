-- The query builder through command 85 against tdslite, driven by host.ui,
-- with the value dialogs it opens: the clause built from conditions of each
-- operator class and both connectors, a quote in a value, range and list
-- values, the 151-character limit, date and money literals, parentheses and
-- their deletion, an incomplete condition, the key condition (with a field
-- picked from the host by a shift+option click), the hand-over
-- to the SQL editor, a document of free text, and the host variable OK.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()

-- Operators by item number (list 13261).
local EQ, LT, GT, ISNULL, IN, BETWEEN = 1, 3, 5, 9, 11, 13

local function build(handle, document, drive, hide)
  local seen = {}
  host.ui.on(13269, function(d) drive(d, seen) end)
  host.set("OK", -1)
  local result = SybQueryBuilder(handle, "querydb", "items", document or 0, hide or false)
  return result, host.get("OK"), seen
end

local function clause(document)
  if document == 0 then return nil end
  return SybQueryClauseText(document)
end

-- Chooses column `name` for the current condition, then operator `op`;
-- `answer` drives the value dialog the operator opens (nil: none opens).
local function condition(d, name, op, dialog, answer)
  d:select(9, t.row_of(d, 9, name), true)
  if dialog then host.ui.on(dialog, answer) end
  d:select(11, op, true)
end

local function single(text)
  return function(v) v:type(4, text); v:click(1) end
end

-- A new query shows one empty condition; OK with nothing gives no document.
local doc, ok, seen = build(login, nil, function(d, s)
  s.rows = d:rows(6)
  s.table_label = d:number()
  s.and_enabled, s.paren_enabled = d:enabled(12), d:enabled(4)
  s.operators = t.texts(d, 11)
  d:click(1)
end)
t.eq(#seen.rows, 1, "one condition row")
t.eq(seen.rows[1].shown_first, "", "the empty condition")
t.eq(seen.and_enabled, false, "connectors wait for a complete condition")
t.eq(seen.paren_enabled, false, "parentheses need a run of two")
t.eq(#seen.operators, 14, "the operators")
t.eq(doc, 0, "no document without conditions")
t.eq(ok, 1, "OK after confirming")

-- Two conditions with "and", a money and a quoted value.
doc, ok, seen = build(login, nil, function(d, s)
  condition(d, "price", GT, 13261, single("100"))
  s.and_enabled = d:enabled(12)
  d:click(12)
  condition(d, "name", EQ, 13261, single("Smith"))
  s.rows = t.texts(d, 6)
  d:click(1)
end)
t.eq(seen.and_enabled, true, "connectors once the condition is complete")
t.eq(clause(doc), "price > $100 and name = 'Smith'", "two conditions")
t.eq(seen.rows[1], "price is greater than $100 and", "the first row")
t.eq(ok, 1, "OK")

-- A quote, a date, "or", an operator without value, and a money value.
doc = build(admin, nil, function(d)
  condition(d, "name", EQ, 13261, single("O'Brien"))
  d:click(13)
  condition(d, "born", LT, 13261, single("2024-01-01"))
  d:click(12)
  condition(d, "weight", ISNULL)
  d:click(13)
  condition(d, "price", GT, 13261, single("12.5"))
  d:click(1)
end)
t.eq(clause(doc), "name = 'O''Brien' or born < '2024-01-01' and weight is null or price > $12.5",
     "quoted, date, no-value and money literals")

-- Rejected values: the single dialog cancels (the operator goes), the
-- condition stays incomplete and the clause ends before it.
doc = build(admin, nil, function(d)
  condition(d, "id", EQ, 13261, single("1"))
  d:click(12)
  condition(d, "qty", EQ, 13261, single("300"))  -- a one-byte integer
  d:click(1)
end)
t.eq(clause(doc), "id = $1", "an incomplete second condition drops the connector")
doc = build(admin, nil, function(d)
  condition(d, "id", EQ, 13261, single("1"))
  d:click(12)
  condition(d, "qty", BETWEEN, 13262, function(v) v:type(4, "1"); v:type(5, "300"); v:click(1) end)
  d:click(1)
end)
t.eq(clause(doc), "id = $1", "a rejected bound cancels the range step")

-- Range and list values; OK of the list waits for two values.
local list_seen = {}
doc = build(admin, nil, function(d)
  condition(d, "id", BETWEEN, 13262, function(v)
    list_seen.range_ok = v:enabled(1)
    v:type(4, "1"); v:type(5, "9"); v:click(1)
  end)
  d:click(13)
  condition(d, "small", IN, 13263, function(v)
    v:type(3, "1"); v:click(5)
    list_seen.one = v:enabled(1)
    v:type(3, "2"); v:key("\t")
    list_seen.two = v:enabled(1)
    list_seen.rows = t.texts(v, 4)
    v:click(1)
  end)
  d:click(1)
end)
t.eq(list_seen.range_ok, false, "the range's OK waits for both bounds")
t.eq(list_seen.one, false, "the list's OK waits for two values")
t.eq(list_seen.two, true, "two values enable OK")
t.eq(table.concat(list_seen.rows, ","), "$1,$2", "the values entered")
t.eq(clause(doc), "id between $1 and $9 or small in ($1,$2)", "range and list values")

-- The 151-character limit: message 1043 and a literal that stays closed.
t.reported()
doc = build(admin, nil, function(d)
  condition(d, "name", EQ, 13261, single(string.rep("a", 200)))
  d:click(1)
end)
t.eq(t.reported(), "1043", "the long value is reported")
t.eq(clause(doc), "name = '" .. string.rep("a", 149) .. "'", "cut to 151 characters, still one literal")

-- Parentheses around conditions 2 to 3 of 3, removed again; then around 1 to 2.
local paren = {}
doc = build(admin, nil, function(d)
  condition(d, "id", GT, 13261, single("0")); d:click(12)
  condition(d, "qty", LT, 13261, single("5")); d:click(13)
  condition(d, "flag", EQ, 13261, single("1"))
  d:select(6, 2); d:select(6, 3, false, "shift")
  paren.title = d:text(4)
  d:click(4)
  paren.rows = t.texts(d, 6)
  paren.remove_title = d:text(4)
  d:click(4)
  paren.back = t.texts(d, 6)
  d:click(4)
  d:click(1)
end)
t.eq(paren.title, "Add parentheses", "the button adds first")
t.eq(paren.rows[2], "(qty is less than $5 or", "the opening parenthesis")
t.eq(paren.rows[3], "flag is equal to $1 )", "the closing parenthesis")
t.eq(paren.remove_title, "Remove parentheses", "then it removes")
t.eq(paren.back[2], "qty is less than $5 or", "removed again")
t.eq(clause(doc), "id > $0 and (qty < $5 or flag = $1)", "the clause with parentheses")

-- Deleting every condition leaves one empty condition.
doc, ok, seen = build(admin, nil, function(d, s)
  condition(d, "id", GT, 13261, single("0")); d:click(12)
  condition(d, "qty", LT, 13261, single("5"))
  d:select(6, 1); d:select(6, 2, false, "shift")
  d:click(5)
  s.rows = d:rows(6)
  d:click(1)
end)
t.eq(#seen.rows, 1, "one row after deleting all")
t.eq(seen.rows[1].shown_first, "", "the row is empty")
t.eq(doc, 0, "no document")

-- Editing a document: its conditions come back; cancelling returns it as it was.
local kept = build(admin, nil, function(d)
  condition(d, "id", GT, 13261, single("1")); d:click(1)
end)
doc, ok, seen = build(admin, kept, function(d, s) s.rows = t.texts(d, 6); d:click(2) end)
t.eq(doc, kept, "cancel returns the document")
t.eq(ok, 0, "OK after cancel")
t.eq(seen.rows[1], "id is greater than $1 ", "the document's condition")

-- The key condition.
doc = build(admin, kept, function(d)
  host.ui.on(13266, function(k)
    for i, name in ipairs(k:menu(4)) do if name == "id" then k:popup(4, i) end end
    k:type(6, "[Items]id")
    k:click(1)
  end)
  d:click(18)
  d:click(1)
end)
t.check(doc ~= 0 and doc ~= kept, "a new document with the key condition")
kept = doc

-- Without a stored column the pop-up shows the first column, and that is the
-- choice: a typed target enables OK without touching the pop-up.
local first = {}
build(admin, nil, function(d)
  host.ui.on(13266, function(k)
    first.shown, first.ok_before = k:value(4), k:enabled(1)
    k:type(6, "[Items]id")
    first.ok_after = k:enabled(1)
    k:click(2)
  end)
  d:click(18)
  d:click(2)
end)
t.eq(first.shown, 1, "the pop-up shows the first column")
t.eq(first.ok_before, false, "OK waits for a target")
t.eq(first.ok_after, true, "a target with the column shown enables OK")

-- In the key condition, a click in the target text with exactly shift and
-- option held asks the host for the field under the pointer (at the click's
-- screen position); a field the host names replaces the text, wholly
-- selected. No field there leaves the text; other modifiers never ask.
host.table("Stock", {{name = "code", type = "alpha", length = 20}, {name = "qty", type = "longint"}})
local asked, under, pick = {}, nil, {}
host.ui.field_at_point(function(x, y)
  asked[#asked + 1] = {x, y}
  if under then return under[1], under[2] end
  return nil
end)
build(admin, nil, function(d)
  host.ui.on(13266, function(k)
    k:popup(4, 1)
    for _, held in ipairs({{}, {"shift"}, {"option"}, {"shift", "option", "cmd"}}) do k:click(6, table.unpack(held)) end
    pick.asked_by_others, pick.ok_before = #asked, k:enabled(1)
    k:click(6, "shift", "option")
    pick.asked_by_miss, pick.after_miss = #asked, k:text(6)
    under = {"Stock", "qty"}
    k:click(6, "shift", "option")
    pick.hit, pick.ok_after = k:text(6), k:enabled(1)
    local left, top = k:place()
    local bl, bt, bw, bh = k:bounds(6)
    pick.centre = {left + (2 * bl + bw) // 2, top + (2 * bt + bh) // 2}
    k:key("x")
    pick.typed = k:text(6)
    k:click(2)
  end)
  d:click(18)
  d:click(2)
end)
host.ui.field_at_point(nil)
t.eq(pick.asked_by_others, 0, "clicks with other modifiers do not ask the host")
t.eq(pick.ok_before, false, "OK waits for a target")
t.eq(pick.asked_by_miss, 1, "shift+option asks the host")
t.eq(pick.after_miss, "", "no field under the point: the text stays")
t.eq(pick.hit, "[Stock]qty", "the host's field as a reference")
t.eq(pick.ok_after, true, "the picked field enables OK")
t.eq(#asked, 2, "one question per click")
t.eq(asked[2][1] .. "," .. asked[2][2], pick.centre[1] .. "," .. pick.centre[2], "asked at the click's screen position")
t.eq(pick.typed, "x", "the reference was wholly selected")

-- The hand-over: the clause without "where"; cancelling the editor keeps the
-- builder's clause; a change there ends the builder with the typed text.
local handed = {}
doc = build(admin, kept, function(d)
  host.ui.on(13264, function(e) handed.text = e:text(3); e:click(2) end)
  d:click(3)
  host.ui.on(13264, function(e) e:key("!"); e:click(1) end)
  d:click(3)
end)
t.eq(handed.text, " id > $1", "the editor gets the clause without where")
t.eq(clause(doc), " id > $1!", "the edited text")

-- A document of free text opens straight in the SQL editor.
local seen_editor
host.ui.on(13264, function(e) seen_editor = e:text(3); e:click(2) end)
local same = SybQueryBuilder(admin, "querydb", "items", doc, false)
t.eq(same, doc, "cancelling the editor returns the same document")
t.eq(seen_editor, " id > $1!", "the free text in the editor")

t.eq(t.reported(), "", "no further message")
SybClose(admin)
print("query_builder_dialog: ok")
