-- Client configuration: the interfaces file below SYBASE (command 121) and
-- the servers it lists (command 122), read from the file tools/with-tdslite
-- writes.
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local path = SybInterfacesFile()
eq(path, os.getenv("SYBASE") .. "/INI/SQL.INI", "the interfaces file's path")

host.array("servers", "string", 32)
host.set("servers", {"EARLIER"})
SybListServers("servers")
local servers = host.get("servers")
eq(#servers, 2, "the file lists one server, appended after what was there")
eq(servers[1], "EARLIER", "existing elements stay")
eq(servers[2], os.getenv("KIVO_SERVER"), "the server's name")

-- The server found there is the one the login reaches.
local conn = SybOpen(SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), servers[2]))
assert(conn ~= 0, "a connection to the listed server")
SybClose(conn)
eq(#host.alerts(), 0, "no alert")
print("client configuration ok")
