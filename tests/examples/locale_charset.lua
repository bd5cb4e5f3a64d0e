-- with-tdslite's locales file names a character set for new login records
-- (option 6): a login made with it connects and reads text.
SybSetOption(6, "1")
local conn = SybOpen(SybLogin(os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")))
assert(conn ~= 0, "a login with the locales file's character set cannot connect")
host.array("Words", "string", 31)
assert(SybSelectIntoArrays(conn, "select 'hello'", "Words") == 1 and host.get("Words")[1] == "hello")
SybClose(conn)
print("locale charset ok")
