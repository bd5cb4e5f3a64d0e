-- Allocation failures through single commands: a connection opened (5), a
-- column bound to a field and a row fetched into it (10, 9), a remote
-- procedure called (117 to 119), a limited select into arrays (90), and a
-- clause handed back by command 87. Each run succeeds completely or answers
-- its failure value with the message that says why.
local dir = (debug.getinfo(1, "S").source:match("^@(.*/)") or "./")
local t = dofile(dir .. "_support.lua")
local s = dofile(dir .. "_alloc_sweep.lua")

local conn, login = t.connect()
s.capture()
t.run(conn, "create table goods (n int, name varchar(30))")
t.run(conn, "insert goods values (1, 'one') insert goods values (2, 'two') insert goods values (3, 'three')")
t.run(conn, "create procedure twice @n int, @out int output as select @out = @n * 2 return 0")
local Goods = host.table("Goods", {{name = "N", type = "longint"}, {name = "Name", type = "alpha", length = 30}})

-- ---- command 5 ------------------------------------------------------------------------
local opened = 0
s.sweep({
  name = "command 5 opening a connection",
  reset = function()
    if opened ~= 0 then SybClose(opened) end
    opened = 0
  end,
  run = function()
    opened = SybOpen(login)
    return opened
  end,
  ok = function(result)
    if result == 0 then return nil, "no connection" end
    if SybConnectionStatus(result) ~= 0 then return nil, "a handle that is no open connection" end
    return true
  end,
  failed = function(result) return result == 0 end,
})

-- ---- commands 10 and 9: a column into a field -----------------------------------------
local function settle()
  if SybConnectionStatus(conn) ~= 0 then SybCancel(conn) end
end
s.sweep({
  name = "command 10 binding a field, command 9 fetching into it",
  reset = function()
    settle()
    host.delete_records(Goods)
    host.new_record(Goods)
    t.eq(SybCmd(conn, "select name from goods where n = 2"), 1, "SybCmd")
    t.eq(SybSqlExec(conn), 1, "SybSqlExec")
    t.eq(SybResults(conn), 1, "SybResults")
  end,
  run = function()
    if SybBind(conn, 1, "[Goods]Name") ~= 1 then return 0 end
    return SybNextRow(conn) == -1 and 1 or 0
  end,
  ok = function(result)
    if result ~= 1 then return nil, "result " .. tostring(result) end
    if host.field("[Goods]Name") ~= "two" then return nil, "the field holds " .. tostring(host.field("[Goods]Name")) end
    return true
  end,
  failed = function(result) return result == 0 and host.field("[Goods]Name") == "" end,
})
settle()

-- ---- commands 117 to 119: a remote procedure ------------------------------------------
host.var("rpcIn", "longint")
host.set("rpcIn", 21)
host.var("rpcOut", "longint")
s.sweep({
  name = "commands 117 to 119 calling a procedure",
  reset = function()
    settle()
    t.drain(conn)
    host.set("rpcOut", 0)
  end,
  run = function()
    if SybRpcInit(conn, "twice", 0) ~= 1 then return 0 end
    if SybRpcParam(conn, "@n", 0, "rpcIn") ~= 1 or SybRpcParam(conn, "@out", 1, "rpcOut") ~= 1 then return 0 end
    if SybRpcSend(conn) ~= 1 or SybSqlOk(conn) ~= 1 then return 0 end
    t.drain(conn)
    return SybRetData(conn, 1, "rpcOut", "")
  end,
  ok = function(result)
    if result ~= 1 then return nil, "result " .. tostring(result) end
    if host.get("rpcOut") ~= 42 then return nil, "@out came back as " .. tostring(host.get("rpcOut")) end
    return true
  end,
  failed = function(result) return result == 0 and host.get("rpcOut") == 0 end,
  expected = s.expect(1060),
})
settle()
t.drain(conn)

-- ---- command 90: a limited select into arrays -----------------------------------------
host.array("Ns", "longint")
host.array("Names", "text")
host.array("Targets", "text")
host.set("Targets", {"Ns", "Names"})
s.sweep({
  name = "command 90 into arrays named by an array",
  reset = function()
    settle()
    host.set("Ns", {})
    host.set("Names", {})
  end,
  run = function() return SybSelectIntoArraysLimit(conn, "select n, name from goods order by n", "Targets", 2) end,
  ok = function(result)
    if result ~= 2 then return nil, "result " .. tostring(result) end
    local ns, names = host.get("Ns"), host.get("Names")
    if #ns ~= 2 or ns[2] ~= 2 or names[2] ~= "two" then return nil, #ns .. " elements" end
    return true
  end,
  failed = function(result) return result == -1 and #host.get("Ns") == 0 and #host.get("Names") == 0 end,
  expected = s.expect(1012),
})
settle()

SybClose(conn)
print("allocation sweep of single commands ok")
