-- Link documents against tdslite: a document written byte for byte as the
-- plug-in lays it out (little-endian chunks; type 'Cont' and creator 'KVDB'
-- in the toolbox's hidden sidecar file) is opened by command 67 from the
-- current folder without a dialog and gives the same link as commands 66,
-- 69 and 71 (same rows, into the same fields); a BIND naming no field of the
-- host table is refused and reported, even when a variable of that name
-- exists; its query's key
-- condition is applied; without a name (or with one not in the current
-- folder, only a document of that name) the open dialog picks the document,
-- and a cancelled one gives 0. Command 87
-- on handles that hold no clause text.
LINK_SUPPORT_AS_LIBRARY = true
local t = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "link_support.lua")
t.capture()

local login = t.login()
local admin = t.open(login)
t.people(admin, 5)
local People = t.people_table()
host.var("Pay", "real")
host.var("Wanted", "longint")
t.reported()

-- ---- the document layout (link_support.lua) ------------------------------------
local code, pstr, chunk, group, bind = t.code, t.pstr, t.chunk, t.group, t.bind
local written = {}
local function write_document(name, bytes)
  t.write_document(name, bytes)
  written[#written + 1] = name
end

local function people_document(query)
  local table_number = host.table_number("People")
  return group("FORM", "Cont",
    chunk("GLOB", string.char(table_number & 0xFF, table_number >> 8, 1, 0)),
    chunk("DBAS", pstr("linkdb")),
    chunk("TABL", pstr("people")),
    bind("id", "int", "id", "Longint"),
    bind("name", "varchar", "name", "Alpha"),
    bind("salary", "money", "salary", "Real"),
    query and chunk("WHER", query) or "")
end

-- The rows a link reads, as "id name pay" lines.
local function read_rows(link)
  host.new_record(People)
  local rows = {}
  while SybLinkNextRow(link) == -1 do
    rows[#rows + 1] = string.format("%d %s %g", host.field("[People]id"), host.field("[People]name"),
                                    host.field("[People]salary"))
  end
  return table.concat(rows, "; ")
end

-- ---- the link made by commands, and the same link from a document ------------
local made = SybNewLink(login, "linkdb", "people", true, false, 0)
assert(made ~= 0, "SybNewLink failed")
assert(SybLinkBind(made, "id", "[People]id") == 1 and SybLinkBind(made, "name", "[People]name") == 1 and
  SybLinkBind(made, "salary", "[People]salary") == 1, "binding the link made by commands")
SybLinkWhere(made, "id <= 3", "")
local expected = read_rows(made)
assert(expected == "1 name 1 10; 2 name 2 20; 3 name 3 30", "the link made by commands reads: " .. expected)
SybFreeLink(made)
t.expect_reported({}, "the link made by commands")

write_document("link_document_people.kvl", people_document(group("FORM", "WHER", chunk("WHRT", "id <= 3"))))
local opened = SybOpenLinkDocument(login, "link_document_people.kvl", 0)
assert(opened ~= 0, "command 67 must open a link document of the current folder without a dialog")
t.expect_reported({}, "opening the document")
local got = read_rows(opened)
assert(got == expected, "the link from the document must read the same rows into the same fields: " .. got)
SybFreeLink(opened)
t.reported()

-- A BIND naming a field the host table lacks is refused with message 1060,
-- also when a variable of that name exists (it is not bound instead); the
-- other bindings are made and the link reads through them.
host.set("Pay", -1)
local table_number = host.table_number("People")
write_document("link_document_nofield.kvl", group("FORM", "Cont",
  chunk("GLOB", string.char(table_number & 0xFF, table_number >> 8, 1, 0)),
  chunk("DBAS", pstr("linkdb")), chunk("TABL", pstr("people")),
  bind("id", "int", "id", "Longint"), bind("salary", "money", "Pay", "Real"),
  bind("name", "varchar", "name", "Alpha")))
local partial = SybOpenLinkDocument(login, "link_document_nofield.kvl", 0)
assert(partial ~= 0, "a refused binding does not stop the reading")
t.expect_reported({1060}, "the BIND naming no field of People")
host.new_record(People)
assert(SybLinkNextRow(partial) == -1, "the link reads")
assert(host.field("[People]id") == 1 and host.field("[People]name") == "name 1", "through the bindings made")
assert(host.get("Pay") == -1, "the variable Pay was not bound in the field's place")
SybFreeLink(partial)
t.reported()

-- A query with a key condition: only the row whose id is the variable's value.
host.set("Wanted", 2)
write_document("link_document_keyed.kvl", people_document(group("FORM", "WHER",
  chunk("WHRT", "id <= 3"), chunk("DYNL", pstr("id") .. pstr("Wanted")))))
local keyed = SybOpenLinkDocument(login, "link_document_keyed.kvl", 0)
assert(keyed ~= 0, "command 67 on a document with a key condition")
got = read_rows(keyed)
assert(got == "2 name 2 20", "the key condition selects row 2 only, got: " .. got)
SybFreeLink(keyed)
t.expect_reported({}, "the keyed document")

-- Without a name, or with one not in the current folder, the open dialog
-- picks the document (a person's answer, scripted here).
local here = io.popen("pwd"):read("l")
host.ui.file_answer("open", here .. "/link_document_people.kvl")
local picked = SybOpenLinkDocument(login, "", 0)
assert(picked ~= 0, "command 67 without a name opens the document picked in the open dialog")
got = read_rows(picked)
assert(got == expected, "the picked document gives the same link: " .. got)
SybFreeLink(picked)
-- A name not in the current folder: the open dialog offers only documents
-- of that name (in any case), so another document picked there is refused.
os.execute("mkdir -p link_document_sub")
local file = assert(io.open("link_document_sub/Link_Document_Elsewhere.kvl", "wb"))
file:write(people_document())
file:close()
for _, case in ipairs({
  {here .. "/link_document_keyed.kvl", false, "a document of another name is not offered"},
  {here .. "/link_document_sub/Link_Document_Elsewhere.kvl", true, "the document of that name in another folder"},
}) do
  host.ui.file_answer("open", case[1])
  picked = SybOpenLinkDocument(login, "link_document_elsewhere.kvl", 0)
  assert((picked ~= 0) == case[2], case[3])
  if picked ~= 0 then SybFreeLink(picked) end
end
os.remove("link_document_sub/Link_Document_Elsewhere.kvl")
os.remove("link_document_sub")
t.expect_reported({}, "documents picked in the open dialog")

-- Cancelled dialogs, and documents that make no link.
write_document("link_document_nobind.kvl", group("FORM", "Cont",
  chunk("GLOB", "\1\0\0\0"), chunk("DBAS", pstr("linkdb")), chunk("TABL", pstr("people"))))
for _, case in ipairs({
  {"", "the open dialog cancelled (nobody answers it)"},
  {"link_document_missing.kvl", "the open dialog for a name not in the current folder, cancelled"},
  {"link_document_nobind.kvl", "a document without BIND makes no link"},
}) do
  assert(SybOpenLinkDocument(login, case[1], 0) == 0, case[2])
end
t.expect_reported({}, "command 67 without a link")

-- Command 87: a handle that is no query document holds no clause text; a
-- null handle is refused by dispatch.
assert(SybQueryClauseText(login) == "", "a login record is no query document")
t.expect_reported({}, "command 87 on a block without clause text")
assert(SybQueryClauseText(0) == "", "command 87 on a null handle")
t.expect_reported({1049}, "command 87 on a null handle")

for _, name in ipairs(written) do
  os.remove(name)
  os.remove("." .. name .. ".finf")
end
print("link documents: command 67 builds the same link from a document; command 87 answers")
