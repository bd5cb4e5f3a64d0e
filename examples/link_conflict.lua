-- A table link: server rows come into host records, an edited record goes
-- back as an update. The update names the row by its key and its timestamp,
-- so when someone else changed the row after we read it, the update is
-- refused (result 0, plug-in message 1053) instead of overwriting their
-- change. We read the row again, apply our change to the new values, retry.
-- Run it with: with-tdslite -- kivohost examples/link_conflict.lua
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "set KIVO_USER, KIVO_PASSWORD and KIVO_SERVER (with-tdslite sets them)")
local login = SybLogin(user, password, server)
local other = SybOpen(login)  -- "someone else": a connection of its own
assert(other ~= 0, "cannot connect to " .. server)

local function exec(sql)
  assert(SybCmd(other, sql) == 1 and SybSqlExec(other) == 1, "batch failed: " .. sql)
  while SybResults(other) == 1 do
    while SybNextRow(other) == -1 do end
  end
end

-- A link needs a unique index to tell rows apart (and adds a timestamp column).
exec("create table stock (item int not null, name varchar(20) null, quantity int null)")
exec("create unique index stock_item on stock (item)")
exec("insert stock values (1, 'bolts', 100) insert stock values (2, 'nuts', 20) insert stock values (3, 'washers', 75)")

-- Plug-in messages come to this method instead of an alert. Information
-- (severity 10 and below, such as the server's 5701 "Changed database
-- context" at every open) is passed over.
local lastMessage
host.method("OnMessage", function(number, state, severity, text)
  if severity <= 10 then return 0 end
  lastMessage = number
  print(string.format("  message %d (severity %d): %s", number, severity, text))
  return 0
end)
SybSetMessageMethod("OnMessage")

-- The host table the rows come into, and the link: updatable, no transaction,
-- and no write connection of ours (0: the link opens one from the login).
local Stock = host.table("Stock", {{name = "Item", type = "longint"}, {name = "Name", type = "alpha", length = 20},
                                   {name = "Quantity", type = "longint"}})
local link = SybNewLink(login, SybName(other), "stock", true, false, 0)
assert(link ~= 0, "cannot link the table stock")
SybLinkBind(link, "item", "[Stock]Item")
SybLinkBind(link, "name", "[Stock]Name")
SybLinkBind(link, "quantity", "[Stock]Quantity")
SybLinkWhere(link, "item = 2", "")
assert(SybLinkFetchAll(link, 0) == 1, "reading the stock failed")
host["goto"](Stock, host.selection(Stock)[1])
print(string.format("read: %s, quantity %d", host.field("[Stock]Name"), host.field("[Stock]Quantity")))

-- Meanwhile someone else sells 5 nuts.
exec("update stock set quantity = quantity - 5 where item = 2")
print("another connection took 5")

-- We take 3 from the quantity we read, and write it back.
for attempt = 1, 3 do
  host.set_field("[Stock]Quantity", host.field("[Stock]Quantity") - 3)
  lastMessage = nil
  local result = SybLinkUpdate(link, 0, false)
  print(string.format("attempt %d: update %d, quantity %d", attempt, result, host.field("[Stock]Quantity")))
  if result == 1 then break end
  assert(lastMessage == 1053, "the update failed for another reason")
  -- The conflict: read the row again into the current record (a new select
  -- with the link's WHERE clause), end that select, then retry. (Do not
  -- cancel it with SybLinkCancelSelect: that forgets the row just read.)
  assert(SybLinkNextRow(link) == -1, "the row is gone")
  assert(SybLinkNextRow(link) == -2)
  print(string.format("read again: quantity %d", host.field("[Stock]Quantity")))
end

-- What the server holds now.
host.var("Quantity", "longint")
assert(SybCmd(other, "select quantity from stock where item = 2") == 1 and SybSqlExec(other) == 1)
while SybResults(other) == 1 do
  SybBind(other, 1, "Quantity")
  while SybNextRow(other) == -1 do end
end
print(string.format("the server says: quantity %d", host.get("Quantity")))

SybFreeLink(link)
SybSetMessageMethod("")
SybClose(other)
