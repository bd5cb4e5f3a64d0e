-- Writing a picture into an image column and reading it back. Text and image
-- columns are written in place through their text pointer: insert the row
-- with a placeholder, select the column to get its text pointer and text
-- timestamp, then SybWriteText with the picture. SybReadText reads the
-- column back in pieces into a picture variable.
-- Run it with: with-tdslite -- kivohost examples/picture.lua [OUT.png]
local user, password, server = os.getenv("KIVO_USER"), os.getenv("KIVO_PASSWORD"), os.getenv("KIVO_SERVER")
assert(user and password and server, "set KIVO_USER, KIVO_PASSWORD and KIVO_SERVER (with-tdslite sets them)")
local conn = SybOpen(SybLogin(user, password, server))
assert(conn ~= 0, "cannot connect to " .. server)

-- Reads whatever results are left on the connection.
local function finish()
  while SybNextRow(conn) == -1 do end
  while SybResults(conn) == 1 do
    while SybNextRow(conn) == -1 do end
  end
end
local function exec(sql)
  assert(SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1, "batch failed: " .. sql)
  finish()
end

-- A 1x1 PNG: the bytes a picture variable holds are the file's bytes.
local png = ("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C4890000000D49444154789C63F8CFC0F01F0005"
          .. "0001FF7F5F84C50000000049454E44AE426082"):gsub("%x%x", function(h) return string.char(tonumber(h, 16)) end)
host.var("Photo", "picture")
host.set("Photo", png)

exec("create table photos (id int not null, photo image null)")
exec("insert photos values (1, 0x00)")  -- a placeholder gives the column a text pointer

-- The text pointer and timestamp of the column in the selected row.
assert(SybCmd(conn, "select photo from photos where id = 1") == 1 and SybSqlExec(conn) == 1)
assert(SybResults(conn) == 1 and SybNextRow(conn) == -1, "the row is missing")
local pointer, stamp = SybTxPtr(conn, 1), SybTxTimestamp(conn, 1)
finish()
print(string.format("text pointer %d hex digits, timestamp %d hex digits", #pointer, #stamp))

-- Write the whole picture (size -1: all of it), logged. The last argument,
-- the swap flag, is 1: the bytes go as they are (0 would swap the first ten
-- bytes, for pictures kept in the other byte order).
local code = SybWriteText(conn, "photos.photo", pointer, stamp, true, -1, "Photo", 1)
finish()
print("SybWriteText: " .. code)

-- Read it back in pieces of at most 32 bytes. Each SybReadText replaces the
-- variable with the piece it read and returns its size: 0 at the end of the
-- column. A picture piece is followed by six bytes 0 0 0 0 0 1 that the
-- host's picture format adds, so keep the first n bytes of each piece.
host.var("PhotoBack", "picture")
assert(SybCmd(conn, "select photo from photos where id = 1") == 1 and SybSqlExec(conn) == 1)
assert(SybResults(conn) == 1)
local pieces = {}
while true do
  local n = SybReadText(conn, "PhotoBack", 32, 1)
  if n <= 0 then break end
  pieces[#pieces + 1] = host.get("PhotoBack"):sub(1, n)
end
finish()
local back = table.concat(pieces)
print(string.format("%d bytes written, %d bytes read back in %d pieces: %s", #png, #back, #pieces,
                    back == png and "identical" or "DIFFERENT"))
print("starts with the PNG signature: " .. tostring(back:sub(2, 4) == "PNG"))

if arg[1] then
  local file = assert(io.open(arg[1], "wb"))
  file:write(back)
  file:close()
  print("written to " .. arg[1])
end
SybClose(conn)
