-- Dragging a selection in the SQL editor past the top or bottom edge of its
-- text scrolls the text one line per step of the drag (never beyond either
-- end) and extends the selection; a text ending with a return scrolls one
-- line further. Runs on either UI driver; with a folder (arg[1], window
-- driver) it keeps a picture of the editor after a drag.
QUERY_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "query_support.lua")
t.capture()
local login, admin = t.setup()
local dir = arg[1]

local lines = {}
for i = 1, 40 do lines[i] = string.format("L%02d", i) end
local text = table.concat(lines, "\r")

-- Points just inside the text (item 3; the text lies 5 pixels inside it)
-- and well outside it.
local function area(d)
  local left, top, width, height = d:bounds(3)
  return {left = left + 6, top = top + 6, bottom = top + height - 6, above = top - 20, below = top + height + 20}
end

-- A press at `from`, then `steps` passes with the mouse held at `to`.
local function drag(d, from, to, steps)
  local path = {from}
  for _ = 1, steps do path[#path + 1] = to end
  d:drag(path)
end

-- Opens the editor on `initial`, drags up past the top until the start
-- shows, then from the first line down past the bottom for `steps` passes;
-- types "X" over the selection and cancels.
local function drag_down(initial, steps, picture)
  local r = {}
  host.ui.on(13264, function(d)
    local a = area(d)
    r.opened = d:value(4)
    drag(d, {a.left, a.bottom - 2}, {a.left, a.above}, 300)
    r.top = d:value(4)
    drag(d, {a.left, a.top + 1}, {a.left, a.below}, steps)
    r.scrolled = d:value(4)
    if picture and dir then d:shot(dir .. "/" .. picture .. ".png") end
    d:key("X")
    r.text = d:text(3)
    d:click(2)
  end)
  r.result = SybSqlEditor(admin, "querydb", initial)
  return r
end

local function count_lines(s) return select(2, s:gsub("\r", "")) + 1 end

local one = drag_down(text, 1)
local four = drag_down(text, 4, "sql_editor_dragged_13264")
local line = one.scrolled
t.check(one.opened > 0, "the editor opens scrolled to the caret at the end")
t.eq(one.top, 0, "dragging above the text scrolls up to its start")
t.check(line > 0, "one step below the text scrolls it")
t.eq(four.scrolled, 4 * line, "one line per step")
t.eq(one.text:sub(1, 2), "XL", "the selection starts where the drag started")
t.check(count_lines(one.text) < 40, "the selection reaches below the first lines")
t.eq(count_lines(one.text) - count_lines(four.text), 3, "each step takes one more line into the selection")
t.eq(one.result, text, "cancelling leaves the caller's text")

-- Held below the end: the scroll stops at the last line; a closing return
-- gives one line more.
local function bottom(initial)
  local r = {}
  host.ui.on(13264, function(d)
    local a = area(d)
    drag(d, {a.left, a.top + 1}, {a.left, a.below}, 300)
    r.value = d:value(4)
    drag(d, {a.left, a.top + 1}, {a.left, a.below}, 5)
    r.again = d:value(4)
    d:click(2)
  end)
  SybSqlEditor(admin, "querydb", initial)
  return r
end
local plain, closed = bottom(text), bottom(text .. "\r")
t.check(plain.value > 4 * line, "dragged to the end")
t.eq(plain.again, plain.value, "no scrolling past the end")
t.eq(closed.value - plain.value, line, "a closing return scrolls one line further")

t.eq(t.reported(), "", "no message reported")
SybClose(admin)
print("query_sql_editor_scroll: ok")
