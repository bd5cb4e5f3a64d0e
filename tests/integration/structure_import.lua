-- Structure import against tdslite: a host table created from a server
-- table's columns (types by the server's type codes, mandatory from the
-- columns' status), through a login and a connection; a name with a quote;
-- a table that does not exist.
-- Needs a server: run under tools/with-tdslite.
local function check(cond, message) if not cond then error(message, 2) end end
local function eq(actual, expected, what)
  if actual ~= expected then
    error(what .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end

local login = SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER"))
check(login ~= 0, "SybLogin failed")
local conn = SybOpen(login)
check(conn ~= 0, "SybOpen failed")
local function run(sql)
  check(SybCmd(conn, sql), "SybCmd: " .. sql)
  eq(SybSqlExec(conn), 1, "SybSqlExec of " .. sql)
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end

run("create table Goods (Id int not null, Name varchar(40) null, Price float null, Made datetime not null, " ..
    "Sold bit not null, Qty smallint not null, Memo text null, Pic image null)")
run("create table [O'Brien] (Note varchar(10) not null)")

eq(SybImportStructure(login, "Goods"), -1, "import through a login")
check(host.table_number("Goods"), "the host table Goods exists")
local expected = {
  {"Id", "longint", true},
  {"Name", "alpha", false},
  {"Price", "real", false},
  {"Made", "date", true},
  {"Sold", "boolean", true},
  {"Qty", "integer", true},
  {"Memo", "text", false},
  {"Pic", "picture", false},
}
local fields = host.fields("Goods")
eq(#fields, #expected, "one field per column")
for i, e in ipairs(expected) do
  eq(fields[i].name, e[1], "field " .. i .. " name")
  eq(fields[i].type, e[2], e[1] .. " type")
  eq(fields[i].mandatory, e[3], e[1] .. " mandatory")
end
eq(fields[2].length, 80, "alpha fields are 80 characters long")

eq(SybImportStructure(conn, "O'Brien"), -1, "import of a table whose name holds a quote")
local obrien = host.fields("O'Brien")
eq(#obrien, 1, "O'Brien has its one field")
eq(obrien[1].name, "Note", "O'Brien's field")

eq(SybImportStructure(conn, "Nothing"), 0, "a table that does not exist")
check(not host.table_number("Nothing"), "no host table for a missing server table")
eq(SybImportStructure(conn, "x' or name like '%"), 0, "a quote in the name cannot widen the look-up")
SybClose(conn)
print("structure import: ok")
