-- Allocation failures through a text write (command 96) and read (command
-- 102), and a structure export (command 57): each run succeeds completely
-- (the whole text on the server, the whole text read back, the table
-- created) or answers its failure value with a message.
local dir = (debug.getinfo(1, "S").source:match("^@(.*/)") or "./")
local t = dofile(dir .. "_support.lua")
local s = dofile(dir .. "_alloc_sweep.lua")

local conn = t.connect()
s.capture()
t.run(conn, "set textsize 100000")
t.run(conn, "create table docs (id int, notes text null)")
t.run(conn, "insert docs values (1, 'placeholder')")

-- One value of a one-row select, as a string.
local function scalar(sql)
  host.var("scalar", "string", 80)
  t.eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  t.eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  t.eq(SybResults(conn), 1, "a result for " .. sql)
  t.eq(SybBind(conn, 1, "scalar"), 1, "bind")
  t.eq(SybNextRow(conn), -1, "a row for " .. sql)
  t.finish(conn, sql)
  return host.get("scalar")
end

local text = string.rep("0123456789", 300)
host.var("notes", "text")
host.set("notes", text)

local function pointer()
  t.eq(SybCmd(conn, "select notes from docs where id = 1"), 1, "SybCmd")
  t.eq(SybSqlExec(conn), 1, "SybSqlExec")
  t.eq(SybResults(conn), 1, "SybResults")
  t.eq(SybNextRow(conn), -1, "the row")
  local p, stamp = SybTxPtr(conn, 1), SybTxTimestamp(conn, 1)
  t.finish(conn, "the pointer")
  return p, stamp
end

local function settle()
  if SybConnectionStatus(conn) ~= 0 then SybCancel(conn) end
end

local p, stamp
s.sweep({
  name = "command 96 writing a text",
  reset = function()
    settle()
    t.run(conn, "update docs set notes = 'placeholder' where id = 1")
    p, stamp = pointer()
  end,
  run = function() return SybWriteText(conn, "docs.notes", p, stamp, true, -1, "notes", 1) end,
  ok = function(result)
    settle()
    if result ~= 1 then return nil, "result " .. tostring(result) end
    local length = scalar("select datalength(notes) from docs where id = 1")
    if length ~= tostring(#text) then return nil, length .. " bytes on the server" end
    return true
  end,
  failed = function(result) return result == 0 end,
})

-- Reading the whole text back into a text variable.
t.run(conn, "update docs set notes = '" .. text .. "' where id = 1")
host.var("readback", "text")
s.sweep({
  name = "command 102 reading a text",
  reset = function()
    settle()
    host.set("readback", "")
    t.eq(SybCmd(conn, "select notes from docs where id = 1"), 1, "SybCmd")
    t.eq(SybSqlExec(conn), 1, "SybSqlExec")
    t.eq(SybResults(conn), 1, "SybResults")
  end,
  run = function() return SybReadText(conn, "readback", 32767, 1) end,
  ok = function(result)
    if result ~= #text then return nil, "result " .. tostring(result) end
    if host.get("readback") ~= text then return nil, "the text read back differs" end
    return true
  end,
  failed = function(result) return result == -1 and host.get("readback") == "" end,
})
settle()

-- A structure export through the connection.
host.table("Exported", {{name = "Id", type = "longint", mandatory = true, indexed = true},
                        {name = "Name", type = "alpha", length = 20}})
local exported = host.table_number("Exported")
t.run(conn, "create database exportdb")
s.sweep({
  name = "command 57 exporting a table",
  reset = function()
    settle()
    t.run(conn, "use exportdb")
    t.run(conn, "if exists (select 1 from sysobjects where name = 'Exported') drop table Exported")
  end,
  run = function() return SybExportStructure(conn, "exportdb", exported) end,
  ok = function(result)
    if result ~= 1 then return nil, "result " .. tostring(result) end
    if scalar("select count(*) from sysobjects where name = 'Exported'") ~= "1" then return nil, "no table" end
    return true
  end,
  failed = function(result) return result ~= 1 and result <= 0 end,
})

SybClose(conn)
print("allocation sweep of text and export ok")
