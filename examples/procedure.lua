-- A stored procedure called as a remote procedure, with output parameters.
-- SybRpcParam passes each parameter from a host variable (status 1 marks an
-- output parameter); after the results are read, SybRetData moves each
-- returned value into a host variable and SybRetStatus gives the status.
-- Run it with: with-tdslite -- kivohost examples/procedure.lua
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "set KIVO_USER, KIVO_PASSWORD and KIVO_SERVER (with-tdslite sets them)")
local conn = SybOpen(SybLogin(user, password, server))
assert(conn ~= 0, "cannot connect to " .. server)

-- Reads whatever results are left on the connection.
local function finish()
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end
local function exec(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, "batch failed: " .. sql)
  finish()
end

exec("create table accounts (id int not null, owner varchar(20) not null, balance float not null)")
exec("insert accounts values (1, 'Ada', 120.0) insert accounts values (2, 'Alan', 80.0)")
exec("create procedure withdraw @id int, @amount float, @balance float output, @owner varchar(20) output as " ..
     "begin " ..
     "  select @balance = balance, @owner = owner from accounts where id = @id " ..
     "  if @balance < @amount return 1 " ..
     "  update accounts set balance = balance - @amount where id = @id " ..
     "  select @balance = @balance - @amount " ..
     "  return 0 " ..
     "end")

-- The parameters travel from host variables; output ones come back into them.
host.var("Id", "longint")
host.var("Amount", "real")
host.var("Balance", "real")
host.var("Owner", "string", 20)
host.var("ParamName", "string", 30)

local function withdraw(id, amount)
  host.set("Id", id)
  host.set("Amount", amount)
  assert(SybRpcInit(conn, "withdraw", 0) == 1)
  SybRpcParam(conn, "@id", 0, "Id")
  SybRpcParam(conn, "@amount", 0, "Amount")
  SybRpcParam(conn, "@balance", 1, "Balance")  -- status 1: output
  SybRpcParam(conn, "@owner", 1, "Owner")
  assert(SybRpcSend(conn) == 1 and SybSqlOk(conn) == 1, "the call of withdraw failed")
  finish()  -- return values are available once every result is read
  local status = SybRetStatus(conn)
  for i = 1, SybNumRets(conn) do
    -- The value into the variable named second, its parameter name into the
    -- third (may be ""); the server type comes back after the result code.
    local code, serverType = SybRetData(conn, i, i == 1 and "Balance" or "Owner", "ParamName")
    print(string.format("  return value %d: %s (server type %d, code %d)", i, host.get("ParamName"), serverType, code))
  end
  print(string.format("withdraw %.2f from account %d: status %d, %s's balance %.2f", amount, id, status,
                      host.get("Owner"), host.get("Balance")))
end

withdraw(1, 50)
withdraw(2, 100)  -- too much: status 1, nothing changed
SybClose(conn)
