-- Text and image through the server: a 5,000-character text and a
-- 200,000-byte picture written with text pointers and timestamps in
-- hexadecimal form (commands 96 to 99), read back with command 102 and
-- compared byte for byte; the picture swap on both ways; a picture sent in
-- two pieces with command 97; the bytes still to read (command 103).
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "_support.lua")
local eq = t.eq

local conn = t.connect()

-- Reads what is left of the batch (the current result's rows first); every
-- result must come back clean.
local function finish(what) t.finish(conn, what) end

local function run(sql)
  eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  finish(sql)
end

local function scalar(sql)
  host.var("scalar", "string", 80)
  eq(SybCmd(conn, sql), 1, "SybCmd " .. sql)
  eq(SybSqlExec(conn), 1, "SybSqlExec " .. sql)
  eq(SybResults(conn), 1, "a result for " .. sql)
  eq(SybBind(conn, 1, "scalar"), 1, "bind")
  eq(SybNextRow(conn), -1, "a row for " .. sql)
  finish(sql)
  return host.get("scalar")
end

-- The text pointer and timestamp of one column of row `id`, in hexadecimal form.
local function pointer_of(column, id)
  eq(SybCmd(conn, "select " .. column .. " from docs where id = " .. id), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec")
  eq(SybResults(conn), 1, "SybResults")
  eq(SybNextRow(conn), -1, "the row")
  local pointer, stamp = SybTxPtr(conn, 1), SybTxTimestamp(conn, 1)
  finish("the select of " .. column)
  eq(#pointer, 32, "a text pointer is 32 hexadecimal digits")
  eq(#stamp, 16, "a text timestamp is 16 hexadecimal digits")
  assert(pointer:match("^[0-9A-F]+$"), "upper-case hexadecimal: " .. pointer)
  return pointer, stamp
end

-- Reads column 1 of the select's single row into `target` with buffers of `size`.
local function read_back(sql, target, size, swap)
  eq(SybCmd(conn, sql), 1, "SybCmd")
  eq(SybSqlExec(conn), 1, "SybSqlExec")
  eq(SybResults(conn), 1, "SybResults")
  local first = SybReadText(conn, target, size, swap)
  local rest = SybTextSize(conn)
  while true do
    local n = SybReadText(conn, target, size, swap)
    if n <= 0 then break end
  end
  eq(SybReadText(conn, target, size, swap), -2, "no more rows after the one value")
  finish(sql)
  return first, rest
end

run("set textsize 1000000")
run("create table docs (id int, notes text null, photo image null)")
run("insert docs values (1, 'placeholder', 0x00)")
run("insert docs values (2, 'placeholder', 0x00)")

-- A 5,000-character text with characters outside ASCII (UTF-8 here, Mac OS
-- Roman in the host, ISO 8859-1 on the server).
local pieces = {}
for i = 1, 500 do pieces[i] = string.format("%04d-\u{e9}\u{fc}:; ", i) end
local text = table.concat(pieces)
eq(utf8.len(text), 5000, "the text has 5000 characters")
host.var("notes", "text")
host.set("notes", text)

local pointer, stamp = pointer_of("notes", 1)
eq(SybWriteText(conn, "docs.notes", pointer, stamp, true, -1, "notes", 1), 1, "SybWriteText of the whole text")
finish("the text write")
eq(scalar("select datalength(notes) from docs where id = 1"), "5000", "5000 bytes on the server: one per character")

host.var("readback", "text")
local first, rest = read_back("select notes from docs where id = 1", "readback", 32767, 1)
eq(first, 5000, "one read takes the whole text")
eq(host.get("readback"), text, "the text read back")
eq(rest, 0, "nothing left to read after the whole text")
local _, left = read_back("select notes from docs where id = 1", "readback", 1200, 1)
eq(left, 3800, "SybTextSize after the first 1200 bytes")

-- A 200,000-byte picture, swapped on the way out and back.
local bytes = {}
for i = 1, 200000 do bytes[i] = string.char((i * 7 + (i // 256)) % 256) end
local picture = table.concat(bytes)
host.var("photo", "picture")
host.set("photo", picture)
pointer, stamp = pointer_of("photo", 1)
eq(SybWriteText(conn, "docs.photo", pointer, stamp, false, -1, "photo", 0), 1, "SybWriteText of the picture")
finish("the picture write")
eq(host.get("photo"), picture, "the host's picture is left as it was")
eq(scalar("select datalength(photo) from docs where id = 1"), "200000", "200000 bytes on the server")

host.var("picture_back", "picture")
eq(read_back("select photo from docs where id = 1", "picture_back", 200000, 0), 200000, "one read")
local got = host.get("picture_back")
eq(#got, 200006, "the bytes read and six more")
eq(got:sub(1, 200000), picture, "the picture read back, swapped back")
eq(got:sub(200001), "\0\0\0\0\0\1", "the picture's trailer")
read_back("select photo from docs where id = 1", "picture_back", 200000, 1)
local unswapped = host.get("picture_back"):sub(1, 10)
local expected = {}
for i = 1, 10, 2 do expected[#expected + 1] = picture:sub(i + 1, i + 1) .. picture:sub(i, i) end
eq(unswapped, table.concat(expected), "without the swap on reading, the server's first words are exchanged")

-- The same picture in two pieces: the first piece is swapped (swap flag 2), the second is not.
host.var("half1", "picture")
host.var("half2", "picture")
host.set("half1", picture:sub(1, 120000))
host.set("half2", picture:sub(120001))
pointer, stamp = pointer_of("photo", 2)
eq(SybWriteText(conn, "docs.photo", pointer, stamp, false, 200000, "", 2), 1, "SybWriteText without data")
eq(SybMoreText(conn, -1, "half1"), 1, "first piece")
eq(SybMoreText(conn, -1, "half2"), 1, "second piece")
eq(SybSqlOk(conn), 1, "SybSqlOk after the last piece")
finish("the write in pieces")
read_back("select photo from docs where id = 2", "picture_back", 200000, 0)
eq(host.get("picture_back"):sub(1, 200000), picture, "the picture sent in pieces reads back whole")

eq(#host.alerts(), 0, "no alert on the way")
SybClose(conn)
print("text and image ok")
