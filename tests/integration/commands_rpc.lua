-- Remote procedures through the server: a stored procedure with one input,
-- two output parameters and a return status, called with commands 117 to
-- 119 (every value sent as text from a host variable); the return values
-- into a variable, a field and an array with command 114; commands 113,
-- 115 and 116.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local conn = t.connect()

local function finish(what) t.finish(conn, what) end

eq(SybCmd(conn, "create procedure pay @amount int, @doubled int output, @label varchar(30) output as\n" ..
                "begin\n  select @doubled = @amount * 2\n  select @label = 'paid ' + convert(varchar(10), @amount)\n" ..
                "  return 7\nend"), 1, "SybCmd")
eq(SybSqlExec(conn), 1, "create procedure")
finish("create procedure")

host.var("amount", "longint")
host.set("amount", 21)
host.var("doubled", "longint")
host.var("label", "string", 40)
host.set("label", "")

local function call_pay()
  eq(SybRpcInit(conn, "pay", 0), 1, "SybRpcInit")
  eq(SybRpcParam(conn, "@amount", 0, "amount"), 1, "input parameter")
  eq(SybRpcParam(conn, "@doubled", 1, "doubled"), 1, "first output parameter")
  eq(SybRpcParam(conn, "@label", 1, "label"), 1, "second output parameter")
  eq(SybRpcSend(conn), 1, "SybRpcSend")
  eq(SybSqlOk(conn), 1, "SybSqlOk")
  finish("the call of pay")
end

call_pay()
eq(SybHasRetStat(conn), 1, "a return status came back")
eq(SybRetStatus(conn), 7, "the procedure's return status")
eq(SybNumRets(conn), 2, "two return values")

host.var("name", "string", 40)
local stored, type1 = SybRetData(conn, 1, "doubled", "name")
eq(stored, 1, "the first return value is stored")
eq(host.get("doubled"), 42, "@doubled = 2 * 21")
eq(host.get("name"), "@doubled", "its name")
assert(type1 == 56 or type1 == 38, "an integer's server type, got " .. tostring(type1))

host.table("Payments", {{name = "Label", type = "alpha", length = 20}})
host.new_record(1)
local stored2, type2 = SybRetData(conn, 2, "[Payments]Label", "")
eq(stored2, 1, "the second return value is stored without its name")
eq(host.field("[Payments]Label"), "paid 21", "@label into an alpha field")
assert(type2 == 39 or type2 == 47, "a character server type, got " .. tostring(type2))

eq(SybRetData(conn, 3, "doubled", ""), 0, "there is no third return value")
eq(host.get("doubled"), 42, "nothing stored for it")

-- A return value stored into an array becomes its new last element.
host.array("labels", "string", 41)
host.set("labels", {"earlier"})
eq(SybRetData(conn, 2, "labels", ""), 1, "into an array")
local labels = host.get("labels")
eq(#labels, 2, "one element more")
eq(labels[2], "paid 21", "the new last element")

-- A second call with other values: the value buffers of the first are gone, the new ones are sent.
host.set("amount", 50)
call_pay()
eq(SybRetData(conn, 1, "doubled", ""), 1, "second call")
eq(host.get("doubled"), 100, "@doubled = 2 * 50")

eq(#host.alerts(), 0, "no alert on the way")
SybClose(conn)

-- A call prepared and never sent is released with its connection: the
-- sanitizer build's leak check at exit sees what the close leaves behind.
local unsent = t.connect()
eq(SybRpcInit(unsent, "pay", 0), 1, "SybRpcInit of a call never sent")
eq(SybRpcParam(unsent, "@amount", 0, "amount"), 1, "its parameter")
SybClose(unsent)
eq(#host.alerts(), 0, "closing with a call pending reports nothing")
print("rpc ok")
